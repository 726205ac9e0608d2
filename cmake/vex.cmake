# Shared build settings for every target of the project.

set(VEX_WARNINGS -Wall -Wextra)

add_library(vex_options INTERFACE)
target_compile_options(vex_options INTERFACE ${VEX_WARNINGS})
target_include_directories(vex_options INTERFACE ${CMAKE_SOURCE_DIR})
if(VEX_SANITIZE)
  target_compile_options(vex_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  target_link_options(vex_options INTERFACE -fsanitize=address,undefined)
  # One suppressions file for every program of the build (vex_test,
  # vex_program): the system libraries' own leaks, nothing of ours.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/lsan.supp)
  file(READ ${CMAKE_SOURCE_DIR}/cmake/lsan.supp VEX_LSAN_SUPPRESSIONS)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/lsan.cpp.in ${CMAKE_BINARY_DIR}/generated/lsan.cpp @ONLY)
  add_library(vex_lsan OBJECT ${CMAKE_BINARY_DIR}/generated/lsan.cpp)
  set_target_properties(vex_lsan PROPERTIES UNITY_BUILD OFF)
endif()
# The suppressions' object, in the programs of a sanitizer build.
function(vex_lsan_suppressions target)
  if(TARGET vex_lsan)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:vex_lsan>)
  endif()
endfunction()
if(VEX_FUZZ)
  target_compile_options(vex_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
# With VEX_LLD, lld links the many test programs in about half the time of
# the default linker, when it is installed. It takes archive members for
# references that come later on the line too, which some g++ builds of the
# tests do not link with, so it is asked for, not the default.
if(VEX_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VEX_HAVE_LLD)
  if(VEX_HAVE_LLD)
    target_link_options(vex_options INTERFACE -fuse-ld=lld)
  endif()
endif()

# With VEX_UNITY the libraries and tools compile in unity batches, several
# sources a compile: most of a library source's compile time goes on the
# headers it shares with its neighbours. Test, fuzz and benchmark programs
# keep one compile per source. A source whose file-local names would meet a
# neighbour's (same name, another meaning) is listed with vex_unity_skip()
# beside its target and compiles on its own.
if(VEX_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  # A batch that holds every member of a class makes clang report its
  # reserved layout fields as unused; one source alone does not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(vex_options INTERFACE -Wno-unused-private-field)
  endif()
endif()
function(vex_unity_skip)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# vex_library(name [SHARED|STATIC] SOURCES ... [LIBS ...])
function(vex_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC vex_options ${ARG_LIBS})
endfunction()

# In the sanitizer build (clang) a test's own sources are built unoptimised
# on one shared precompiled GoogleTest header: GoogleTest's templates are most
# of their compile time, and the code under test keeps its optimisation.
# vex_testsupport owns the header; every test program reuses it.
if(VEX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(VEX_TEST_PCH ON)
else()
  set(VEX_TEST_PCH OFF)
endif()
function(vex_test_sources name)
  if(VEX_TEST_PCH)
    # -pthread as well: a program whose libraries bring it must still match
    # the shared header.
    target_compile_options(${name} PRIVATE -O0 -pthread)
    if(name STREQUAL "vex_testsupport")
      # Built as the programs are, so that they can load its header.
      set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${name} PRIVATE -fPIE)
      target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    else()
      target_precompile_headers(${name} REUSE_FROM vex_testsupport)
    endif()
  endif()
endfunction()

# vex_test(name SOURCES ... [LIBS ...])
# Test programs export their symbols so that libraries can bind the hooks a
# test defines (as they bind the program's own exports). Each program is one
# ctest entry that runs all its tests in one process: a process per test
# costs far more than the tests themselves under the sanitizers.
function(vex_test name)
  if(NOT VEX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vex_options vex_testsupport ${ARG_LIBS}
    GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON UNITY_BUILD OFF)
  vex_test_sources(${name})
  vex_lsan_suppressions(${name})
  if(TARGET vex_testdata)
    add_dependencies(${name} vex_testdata)
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  # Mesa's shader cache in a folder of its own that every ctest run starts
  # empty (tests/support): a cache warm from an earlier run must not hide
  # what a fresh machine sees.
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "MESA_SHADER_CACHE_DIR=${CMAKE_BINARY_DIR}/shadercache/${name}"
    FIXTURES_REQUIRED vex_cold_shader_cache)
endfunction()

# vex_benchmark(name SOURCES ... [LIBS ...]): built, not run by ctest.
function(vex_benchmark name)
  if(NOT VEX_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vex_options ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON UNITY_BUILD OFF)
endfunction()

# vex_fuzzer(name SOURCES ... [LIBS ...] [SEEDER target] [SECONDS n])
# With VEX_FUZZ the target is a libFuzzer program and ctest runs it for a short
# fixed budget. SEEDER names a program that writes seed inputs into the corpus
# folder given as its argument; it runs first as a test fixture.
function(vex_fuzzer name)
  cmake_parse_arguments(ARG "" "SECONDS;SEEDER" "SOURCES;LIBS" ${ARGN})
  if(NOT VEX_FUZZ)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 20)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vex_options ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON UNITY_BUILD OFF)
  set(corpus ${CMAKE_BINARY_DIR}/corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
      $<TARGET_FILE:${name}> -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048
      -timeout=10 ${corpus}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  if(ARG_SEEDER)
    add_test(NAME ${name}_seeds COMMAND $<TARGET_FILE:${ARG_SEEDER}> ${corpus}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name}_seeds PROPERTIES FIXTURES_SETUP ${name}_corpus)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${name}_corpus)
  endif()
endfunction()
