# The resource system: archives, load queues with their readers, and the
# type handlers. One object library, part of vexshell; its tests link it
# alone.
add_library(vexres OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resqueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/restype.cpp)
target_link_libraries(vexres PUBLIC vex_options corekit platform)
target_link_libraries(vexshell PUBLIC vexres)
