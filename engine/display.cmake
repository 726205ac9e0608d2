# The display device: open, close, lock, set-up paths, palettes, clears,
# blits, swap and the drawing aids with their font.
target_sources(vexengine PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/display.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dispsetup.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/disppal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dispdraw.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/font8x8.cpp)
