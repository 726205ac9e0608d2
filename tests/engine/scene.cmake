vex_test(engine_scene_test
  SOURCES node_test.cpp group_test.cpp nodesort_test.cpp trail_test.cpp camera_test.cpp clipper_test.cpp tpage_test.cpp lod_test.cpp tscene_test.cpp tpframe_test.cpp
  LIBS vexengine)
vex_test(engine_walk_test
  SOURCES twalk_test.cpp tquery_test.cpp gquad_test.cpp layer_test.cpp query_test.cpp
  LIBS vexengine terrwriter graphics)
if(TARGET engine_walk_test)
  target_compile_definitions(engine_walk_test PRIVATE VEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
