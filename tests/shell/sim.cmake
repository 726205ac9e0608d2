# The flight: the simulator, the fly window and the object property database.
vex_test(sim_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/simulator_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/propmgr_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flywnd_test.cpp
  LIBS vexshell propwriter vexworld vexshell)
add_dependencies(sim_test vexdata)
