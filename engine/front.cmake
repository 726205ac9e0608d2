# The primitive front ends: software triangles, filler selection, points,
# lines and ramp fills, and the Direct3D slot set.
target_sources(vexengine PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/d3dprim.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/swfront.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/swpoint.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/swselect.cpp)
