# Sound, music, the mouse manager, exit hooks, crash report and shared memory.
target_sources(vexshell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/exithook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/midiplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mouseman.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sharemem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soundinst.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soundrend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soundseq.cpp)
target_link_libraries(vexshell PUBLIC sound graphics settings)
# The crash report on its own, so that a small program can carry it too.
add_library(vexcrash OBJECT ${CMAKE_CURRENT_LIST_DIR}/crashrpt.cpp)
target_link_libraries(vexcrash PUBLIC vex_options corekit platform)
target_link_libraries(vexshell PUBLIC vexcrash)
