vex_test(engine_front_test
  SOURCES swselect_test.cpp swfront_test.cpp swpoint_test.cpp
  LIBS vexengine vexrastertest graphics)
# Defines the Direct3D binding and emit operations itself.
vex_test(engine_d3dprim_test SOURCES d3dprim_test.cpp LIBS vexengine)
