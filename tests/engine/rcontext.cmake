vex_test(engine_rcontext_test
  SOURCES paltable_test.cpp rcontext_test.cpp rcframe_test.cpp material_test.cpp backgrnd_test.cpp
  LIBS vexengine graphics)
