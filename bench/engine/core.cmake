vex_benchmark(engine_core_bench SOURCES core_bench.cpp LIBS vexengine)
