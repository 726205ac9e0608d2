add_executable(planes_fuzz_seeds planes_seeds.cpp)
target_link_libraries(planes_fuzz_seeds PRIVATE vex_options)
vex_fuzzer(planes_fuzz SOURCES planes_fuzz.cpp LIBS vexengine SEEDER planes_fuzz_seeds SECONDS 20)
