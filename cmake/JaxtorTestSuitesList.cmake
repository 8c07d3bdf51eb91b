# Run by CTest (see JaxtorTestSuites.cmake): lists the suites of JX_EXE and
# writes JX_OUT, one add_test per suite.
# The listing goes through files, not pipes: a helper process the emulator
# starts (Wine's) may keep a pipe open long after the listing process ended,
# and a wait for the pipe to close then lasts until the timeout. A listing
# that fails or times out all the same is tried once more.
set(listing_file "${JX_OUT}.listing")
math(EXPR attempt_timeout "${JX_TIMEOUT} / 2")
foreach(attempt 1 2)
  file(REMOVE "${listing_file}" "${listing_file}.err")
  execute_process(
    COMMAND ${JX_EMULATOR} "${JX_EXE}" --gtest_list_tests
    OUTPUT_FILE "${listing_file}"
    ERROR_FILE "${listing_file}.err"
    RESULT_VARIABLE status
    TIMEOUT ${attempt_timeout})
  if(status EQUAL 0)
    break()
  endif()
endforeach()
set(listing "")
set(errors "")
if(EXISTS "${listing_file}")
  file(READ "${listing_file}" listing)
endif()
if(EXISTS "${listing_file}.err")
  file(READ "${listing_file}.err" errors)
endif()
file(REMOVE "${listing_file}" "${listing_file}.err")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the test suites of ${JX_EXE} failed twice (${status}):\n${listing}\n${errors}")
endif()

string(REPLACE "\r" "" listing "${listing}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(count 0)
foreach(line IN LISTS lines)
  # A suite line is not indented and ends its name with "." (a typed suite
  # adds "  # TypeParam = ..."); case lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      continue()
    endif()
    set(name "${JX_PREFIX}${suite}")
    string(APPEND script "add_test([==[${name}]==]")
    foreach(word ${JX_EMULATOR} "${JX_EXE}")
      string(APPEND script " [==[${word}]==]")
    endforeach()
    string(APPEND script " [==[--gtest_filter=${suite}.*]==])\n")
    if(JX_PROPS)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES")
      foreach(p IN LISTS JX_PROPS)
        string(APPEND script " [==[${p}]==]")
      endforeach()
      string(APPEND script ")\n")
    endif()
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "No test suites listed by ${JX_EXE}:\n${listing}")
endif()
file(WRITE "${JX_OUT}" "${script}")
