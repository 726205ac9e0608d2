# The callback exports the user-interface modules call through hostlink's
# tables: campaign, network, media and map, and the art archives.
target_sources(vexshell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/campsys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/netsys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/miscart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/miscexp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/miscmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rawimage.cpp)
target_link_libraries(vexshell PUBLIC vexcampaign vexnet brieflib hostlink jpeg graphics sound video settings)
