vex_benchmark(scene_bench SOURCES scene_bench.cpp LIBS vexengine)
