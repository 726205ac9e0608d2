# The Direct3D device: creation, textures, the batch, states and emitters.
target_sources(vexengine PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/d3ddev.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/d3dbatch.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/d3dconv.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/d3demit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/d3dtex.cpp)
