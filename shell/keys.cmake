# The request dispatcher and the key-action exports of a flight.
target_sources(vexshell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/keyacts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mapinput.cpp)
