vex_test(engine_front_test
  SOURCES swselect_test.cpp swfront_test.cpp swpoint_test.cpp swgolden_test.cpp
  LIBS vexengine vexrastertest graphics)
# Defines the Direct3D binding and emit operations itself.
vex_test(engine_d3dprim_test SOURCES d3dprim_test.cpp LIBS vexengine terrwriter graphics)
# The data-set world through the software terrain slots.
vex_test(engine_frontworld_test
  SOURCES swworld_test.cpp
  LIBS vexengine terrwriter graphics)
foreach(world engine_frontworld_test engine_d3dprim_test)
  if(TARGET ${world})
    target_compile_definitions(${world} PRIVATE VEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  endif()
endforeach()
