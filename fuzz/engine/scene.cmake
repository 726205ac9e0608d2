# Scenes built from the input, placed and sorted.
vex_fuzzer(scene_fuzz SOURCES scene_fuzz.cpp LIBS vexengine SECONDS 10)
