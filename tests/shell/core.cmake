vex_test(core_test
  SOURCES blocklist_test.cpp fint_test.cpp wopos_test.cpp matrix_test.cpp orient_test.cpp woid_test.cpp
    gameclock_test.cpp randtab_test.cpp switches_test.cpp
  LIBS vexcore)
# World references against a stand-in world object of their own.
vex_test(core_woref_test SOURCES woref_test.cpp LIBS vexcore)
