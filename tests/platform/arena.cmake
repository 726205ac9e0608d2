vex_test(arena_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/arena_test.cpp LIBS platform)
