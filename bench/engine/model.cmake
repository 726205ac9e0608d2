vex_benchmark(engine_model_bench SOURCES model_bench.cpp LIBS vexengine geomwriter)
if(TARGET engine_model_bench)
  target_compile_definitions(engine_model_bench PRIVATE VEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
