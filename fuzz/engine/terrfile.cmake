# One fuzz target per terrain and image file reader, seeded by the writers.
add_executable(terrfile_seeds terrfile_seeds.cpp)
target_link_libraries(terrfile_seeds PRIVATE vex_options terrwriter graphics)
foreach(reader descriptor height image tga material)
  vex_fuzzer(${reader}_fuzz SOURCES ${reader}_fuzz.cpp LIBS vexengine terrwriter platform
    SEEDER terrfile_seeds SECONDS 10)
endforeach()
