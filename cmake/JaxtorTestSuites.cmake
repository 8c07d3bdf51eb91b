# One CTest test per GoogleTest suite: jx_add_test_suites(<target> PREFIX <p>
# [PROPERTIES <name> <value>...]) registers <p><Suite> for every suite of the
# built executable, each running all the cases of its suite in one process
# (--gtest_filter=<Suite>.*). Starting a sanitized or Wine process costs far
# more than most cases, so cases that do not need a process of their own share
# one; GoogleTest still names every failing case in the output.
#
# The suites are listed from the built executable just before CTest runs (as
# gtest_discover_tests' PRE_TEST mode does), through the target's
# CROSSCOMPILING_EMULATOR where it has one (Wine in the Windows tree).
set(JX_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/JaxtorTestSuitesList.cmake)

function(jx_add_test_suites target)
  cmake_parse_arguments(ARG "" "PREFIX;DISCOVERY_TIMEOUT" "PROPERTIES" ${ARGN})
  if(NOT ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 300)
  endif()
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  if(NOT emulator AND CMAKE_CROSSCOMPILING)
    set(emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  set(tests_file "${base}_tests.cmake")
  # Properties go through as one list, each value bracketed so that lists
  # inside a value (an environment with several variables) survive.
  set(props "")
  foreach(p ${ARG_PROPERTIES})
    string(APPEND props " [==[${p}]==]")
  endforeach()
  string(CONCAT content
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  if(NOT EXISTS \"${tests_file}\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    set(JX_EXE [==[$<TARGET_FILE:${target}>]==])\n"
    "    set(JX_EMULATOR [==[${emulator}]==])\n"
    "    set(JX_PREFIX [==[${ARG_PREFIX}]==])\n"
    "    set(JX_OUT [==[${tests_file}]==])\n"
    "    set(JX_TIMEOUT ${ARG_DISCOVERY_TIMEOUT})\n"
    "    set(JX_PROPS ${props})\n"
    "    include([==[${JX_TEST_SUITES_SCRIPT}]==])\n"
    "  endif()\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
