vex_test(engine_terrfile_test
  SOURCES terrdesc_test.cpp terrhgt_test.cpp terrtex_test.cpp teximage_test.cpp tgaread_test.cpp
    terrworld_test.cpp
  LIBS vexengine terrwriter graphics)
if(TARGET engine_terrfile_test)
  target_compile_definitions(engine_terrfile_test PRIVATE VEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
