vex_test(engine_core_test
  SOURCES status_test.cpp system_test.cpp matrix_test.cpp hash_test.cpp timer_test.cpp
    ptrlist_test.cpp winproc_test.cpp search_test.cpp ddtext_test.cpp
  LIBS vexengine)
