# Scene nodes, cameras and lights, the clipper, and the terrain scene with
# its pages, level-of-detail tables and detail step.
target_sources(vexengine PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/camera.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/clipper.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/detail.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gquad.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/group.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/layer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/nodesort.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lod.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/node.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tcell.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tcursor.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tpage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tpframe.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tquery.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/trail.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/trender.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tscene.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/twalk.cpp)
