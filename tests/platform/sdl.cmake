# The SDL devices, under an X server the test starts itself.
if(TARGET platform_sdl)
  find_package(X11 QUIET)
  if(X11_FOUND)
    vex_test(sdldev_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdldev_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/xscreen.cpp LIBS platform_sdl X11::X11 corekit)
  endif()
endif()
