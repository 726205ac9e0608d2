# The flight: the fly window with the flight start-up and its campaign side, the simulator and the
# object property database.
target_sources(vexshell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/campflight.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flywnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/propmgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/simulator.cpp)
