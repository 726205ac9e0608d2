vex_test(engine_model_test
  SOURCES model_test.cpp occluder_test.cpp mdraw_test.cpp
  LIBS vexengine geomwriter)
if(TARGET engine_model_test)
  target_compile_definitions(engine_model_test PRIVATE VEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
