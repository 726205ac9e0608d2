# The real devices on SDL2, when its development files are installed.
find_package(SDL2 CONFIG QUIET)
if(SDL2_FOUND)
  vex_library(platform_sdl STATIC SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdldev.cpp LIBS platform SDL2::SDL2)
  # ALSA, which SDL plays through, writes its errors to the terminal unless
  # given a handler: ours puts them in the log.
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(ALSA QUIET IMPORTED_TARGET alsa)
  endif()
  if(ALSA_FOUND)
    target_link_libraries(platform_sdl PRIVATE PkgConfig::ALSA)
    target_compile_definitions(platform_sdl PRIVATE VEX_HAVE_ALSA=1)
  endif()
endif()
