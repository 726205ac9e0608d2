# Geometry models: records, builders, flat blocks, relocation and the check.
target_sources(vexengine PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/hardpt.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/model.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/modelops.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/nodemodel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/mdraw.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/mprim.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/occluder.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/query.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tray.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wake.cpp)
