# The real devices on SDL2, when its development files are installed.
find_package(SDL2 CONFIG QUIET)
if(SDL2_FOUND)
  vex_library(platform_sdl STATIC SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdldev.cpp LIBS platform SDL2::SDL2)
endif()
