# vornel_add_test_suites(<target> [PREFIX <prefix>] [EACH_TEST]): registers a
# GoogleTest program with CTest, one CTest test per test suite.
#
# Every test program runs under the sanitizers, whose start (shadow memory,
# loading Qt) costs more than most tests: one process per suite rather than
# per test halves the processor time of a run, while CTest still spreads the
# suites over every core. A program whose tests share state inside the
# process passes EACH_TEST and keeps one process per test.
set(VORNEL_TEST_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")

function(vornel_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EACH_TEST" "PREFIX" "")
  if(arg_EACH_TEST)
    gtest_discover_tests(${target} TEST_PREFIX "${arg_PREFIX}" DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "${VORNEL_TEST_ENVIRONMENT}")
    return()
  endif()
  # Like gtest_discover_tests: the suites are listed by the built program, so
  # a new suite needs no edit here.
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  # A custom command would split the list at its semicolons.
  string(REPLACE ";" "$<SEMICOLON>" environment "${VORNEL_TEST_ENVIRONMENT}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "PROGRAM=$<TARGET_FILE:${target}>"
      -D "OUTPUT=${ctest_file}"
      -D "PREFIX=${arg_PREFIX}"
      -D "WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}"
      -D "ENVIRONMENT=${environment}"
      -P ${CMAKE_SOURCE_DIR}/cmake/list_test_suites.cmake
    BYPRODUCTS ${ctest_file}
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ctest_file})
endfunction()
