vex_test(engine_display_test
  SOURCES display_test.cpp disppal_test.cpp dispdraw_test.cpp golden_test.cpp
  LIBS vexengine graphics)
