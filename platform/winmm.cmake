# The multimedia services: MIDI streams on the virtual device, memory files.
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/mmsystem.cpp)
