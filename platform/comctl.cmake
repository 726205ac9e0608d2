target_sources(platform PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/menu.cpp ${CMAKE_CURRENT_SOURCE_DIR}/files.cpp ${CMAKE_CURRENT_SOURCE_DIR}/comctl.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/animate.cpp ${CMAKE_CURRENT_SOURCE_DIR}/avi.cpp)
# The animation control and its reader keep short file-local names.
vex_unity_skip(${CMAKE_CURRENT_SOURCE_DIR}/animate.cpp ${CMAKE_CURRENT_SOURCE_DIR}/avi.cpp)
