# The resource system's tests; their archives come from the writer.
vex_test(resource_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/resource_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resqueue_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/restype_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resstress_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nobwriter_test.cpp
  LIBS vexres nobwriter)

if(VEX_FUZZ)
  add_executable(resource_seeds ${CMAKE_CURRENT_LIST_DIR}/resource_seeds.cpp)
  target_link_libraries(resource_seeds PRIVATE vex_options nobwriter)
endif()
vex_fuzzer(resource_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/resource_fuzz.cpp LIBS vexres
  SEEDER resource_seeds SECONDS 20)
vex_benchmark(resource_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/resource_bench.cpp LIBS vexres nobwriter)
