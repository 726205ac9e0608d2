vex_test(engine_scene_test
  SOURCES node_test.cpp camera_test.cpp clipper_test.cpp tpage_test.cpp lod_test.cpp tscene_test.cpp tpframe_test.cpp
  LIBS vexengine)
