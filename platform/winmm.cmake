# The multimedia services: MIDI streams on the virtual device, memory files.
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/mmsystem.cpp)
# The virtual MIDI device's voice, when FluidSynth's development files are
# installed.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(FLUIDSYNTH QUIET IMPORTED_TARGET fluidsynth)
endif()
if(FLUIDSYNTH_FOUND)
  vex_library(platform_music STATIC SOURCES ${CMAKE_CURRENT_LIST_DIR}/music.cpp LIBS platform)
  # FluidSynth's compile flags stay inside the renderer: its users see only
  # our header.
  target_link_libraries(platform_music PRIVATE PkgConfig::FLUIDSYNTH)
endif()
