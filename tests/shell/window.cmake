# vexsim in a window of an X server the test starts itself.
find_package(X11 QUIET)
if(X11_FOUND)
  vex_test(window_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp ${CMAKE_SOURCE_DIR}/tests/platform/xscreen.cpp
           LIBS X11::X11)
  if(TARGET window_test)
    add_dependencies(window_test vexdata vexsim phasehub)
  endif()
endif()
