vex_test(winmm_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/mmsystem_test.cpp LIBS platform)
