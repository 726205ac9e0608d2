# The callback exports of the user-interface modules.
vex_test(exports_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/exptables_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/campsys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netsys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/miscexp_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/miscart_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/miscmap_test.cpp
  LIBS vexshell nobwriter jpeg)
if(TARGET exports_test)
  add_dependencies(exports_test vexdata)
endif()
