vex_test(engine_scene_test
  SOURCES node_test.cpp camera_test.cpp clipper_test.cpp
  LIBS vexengine)
