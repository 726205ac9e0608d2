# DirectDraw over memory surfaces, the BMP writer and the screen queries.
vex_test(ddraw_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ddraw_test.cpp LIBS platform corekit)
