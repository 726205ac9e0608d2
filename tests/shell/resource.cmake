# The resource system's tests; their archives come from the writer.
vex_test(resource_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/resource_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resqueue_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/restype_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resstress_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nobwriter_test.cpp
  LIBS vexres nobwriter)
