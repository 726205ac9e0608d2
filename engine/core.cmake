# The engine root and the small services every other part uses.
target_sources(vexengine PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/alloc.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/d3dseam.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/system.cpp)
