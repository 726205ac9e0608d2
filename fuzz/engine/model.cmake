# Geometry blocks, seeded by the geometry writer with the data-set models.
add_executable(model_seeds model_seeds.cpp)
target_link_libraries(model_seeds PRIVATE vex_options geomwriter)
target_compile_definitions(model_seeds PRIVATE VEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
vex_fuzzer(model_fuzz SOURCES model_fuzz.cpp LIBS vexengine platform SEEDER model_seeds SECONDS 10)
