# The front end's main road and the planning map's drag in the SDL window of
# an X server the test starts itself, driven by xdotool.
if(TARGET platform_sdl AND TARGET vexsim)
  find_package(X11 QUIET)
  if(X11_FOUND)
    vex_test(sdlroad_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdlroad_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/xscreen.cpp
             LIBS X11::X11)
    if(TARGET sdlroad_test)
      add_dependencies(sdlroad_test vexsim vexdata vex_testdata page00 page01 page05 page13 page14 page15 page16
                       page17 page18 panelhub)
      # Two vexsim runs, one of them in a window with a flight: alone, so
      # the full suite's load does not stretch them.
      set_tests_properties(sdlroad_test PROPERTIES RUN_SERIAL ON TIMEOUT 1500)
    endif()
  endif()
endif()
