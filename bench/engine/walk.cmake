vex_benchmark(engine_walk_bench SOURCES walk_bench.cpp LIBS vexengine terrwriter geomwriter)
if(TARGET engine_walk_bench)
  target_compile_definitions(engine_walk_bench PRIVATE VEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
