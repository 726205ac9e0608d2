vex_test(engine_d3d_test
  SOURCES d3ddev_test.cpp d3dgolden_test.cpp
  LIBS vexengine graphics)
