vex_test(dinput_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dinput_test.cpp LIBS platform corekit)
