target_sources(platform PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/arena.cpp)
