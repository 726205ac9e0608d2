vex_benchmark(rcontext_bench SOURCES rcontext_bench.cpp LIBS vexengine)
