# The chat line and radio menu, and the end of a flight.
vex_test(chat_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/chatline_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flightend_test.cpp
  LIBS vexshell vexworld vexshell)
add_dependencies(chat_test vexdata)
