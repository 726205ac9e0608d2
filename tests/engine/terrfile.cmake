vex_test(engine_terrfile_test
  SOURCES terrdesc_test.cpp terrhgt_test.cpp terrtex_test.cpp teximage_test.cpp tgaread_test.cpp
  LIBS vexengine terrwriter graphics)
