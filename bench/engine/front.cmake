vex_benchmark(engine_front_bench SOURCES front_bench.cpp LIBS vexengine)
