# Render contexts: lifecycle and slots, palette-derived tables, frames,
# matrix stack, vertex pools and fog, materials and texture selection.
target_sources(vexengine PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/backgrnd.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/clip.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/material.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/paltable.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/rcframe.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/rcontext.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/rcseam.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/skyseam.cpp)
