# Terrain files: the descriptor and its palette, height data, texture sets,
# texture images and the TGA reader; the page window they size.
target_sources(vexengine PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/pagewin.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terrdesc.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terrhgt.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terrtex.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/teximage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tgaread.cpp)
