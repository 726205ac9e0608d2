# A screen module, or a test screen standing in for one, built into a
# screen test's own folder beside its program, so that only that test finds
# it by name.
function(vex_screen_test_module target test page)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  get_target_property(folder ${test} RUNTIME_OUTPUT_DIRECTORY)
  add_library(${target} MODULE ${arg_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${page} PREFIX lib LIBRARY_OUTPUT_DIRECTORY ${folder})
  target_link_libraries(${target} PRIVATE vex_options ${arg_LIBS})
  add_dependencies(${test} ${target})
endfunction()
