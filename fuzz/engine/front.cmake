vex_fuzzer(front_fuzz SOURCES front_fuzz.cpp LIBS vexengine SECONDS 20)
