# The chat line and radio menu of a flight, and the end of a flight.
target_sources(vexshell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/chatline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flightend.cpp)
