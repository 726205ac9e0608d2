# DirectInput over the scripted input backend.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/dinput.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/inputscript.cpp)
