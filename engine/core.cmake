# The engine root and the small services every other part uses.
target_sources(vexengine PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/ddtext.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/hash.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/matrix.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ptrlist.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/search.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/system.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/timer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/winproc.cpp)
