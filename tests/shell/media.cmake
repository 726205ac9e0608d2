# Sound, music, the mouse manager, shared memory, exit hooks and the crash
# report.
vex_test(media_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/soundrend_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/midiplay_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mouseman_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sharemem_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/exithook_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crashrpt_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mediadata_test.cpp
  LIBS vexshell nobwriter soundtools)
# FluidSynth playing the songs into the mix, where it is installed.
if(TARGET media_test AND TARGET platform_music)
  target_sources(media_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/musicmix_test.cpp)
  target_link_libraries(media_test PRIVATE platform_music)
endif()
# The program the crash report's tests make fault.
add_executable(crashchild ${CMAKE_SOURCE_DIR}/testprogs/shell/crashchild.cpp)
target_link_libraries(crashchild PRIVATE vex_options vexcrash)
set_target_properties(crashchild PROPERTIES ENABLE_EXPORTS ON)
if(TARGET media_test)
  add_dependencies(media_test crashchild vexdata)
endif()
