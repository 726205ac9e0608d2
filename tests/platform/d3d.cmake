# Direct3D over OpenGL on the software driver.
vex_test(d3d_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/d3d_test.cpp LIBS platform corekit graphics)
