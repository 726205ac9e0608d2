# The SDL devices: the window under an X server the test starts itself, the
# sound through SDL's disk driver.
if(TARGET platform_sdl)
  find_package(X11 QUIET)
  if(X11_FOUND)
    vex_test(sdldev_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdldev_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/xscreen.cpp
             LIBS platform_sdl padlink X11::X11 corekit)
    # It runs the program in a window too.
    if(TARGET vexsim)
      add_dependencies(sdldev_test vexsim phasehub)
    endif()
  endif()
  vex_test(sdlsound_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdlsound_test.cpp LIBS platform_sdl sound corekit)
endif()
