vex_benchmark(engine_display_bench SOURCES display_bench.cpp LIBS vexengine)
