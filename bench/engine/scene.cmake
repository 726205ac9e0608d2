vex_benchmark(engine_scene_bench SOURCES scene_bench.cpp nodesort_bench.cpp LIBS vexengine)
