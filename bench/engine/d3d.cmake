vex_benchmark(engine_d3d_bench SOURCES d3d_bench.cpp LIBS vexengine)
