# Run after a test program is linked (cmake -P): lists the program's test cases and writes
# the ctest entries that run them, one entry per test suite, or per TESTS_PER_ENTRY cases of
# a suite when that is set. Every case runs in exactly one entry, named
# "<program>.<suite>" (gameplay.LevelStart) or "<program>.<suite>.<first case>..<last case>".
#
# A process per case cost more than most cases themselves: a sanitized program takes most of
# a second to load its libraries and to look for leaks at its exit. A failing case is still
# named, in gtest's own output, which ctest shows on failure.
#
#   PROGRAM          the test program
#   OUTPUT           the file of entries to write (read by ctest through TEST_INCLUDE_FILES)
#   WORKING_DIR      where the entries run
#   TESTS_PER_ENTRY  at most this many cases in one entry (0: a whole suite)

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${errors}")
endif()

# The listing: "Suite." lines, each followed by "  Case" lines; either may end in a comment
# ("  # GetParam() = ...") that is no part of the name.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*$" "" line "${line}")
  string(REGEX REPLACE "[ \t]+$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^[^ ]")
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    list(APPEND suites "${suite}")
    set("cases_${suite}" "")
  elseif(line MATCHES "^  +(.+)$")
    list(APPEND "cases_${suite}" "${CMAKE_MATCH_1}")
  endif()
endforeach()

if(NOT TESTS_PER_ENTRY)
  set(TESTS_PER_ENTRY 0)
endif()

set(entries "")
# entry(NAME FILTER COUNT): one ctest entry. Its cost, until ctest has measured it, is two
# seconds a case (about the mean under the sanitizers), so that the larger entries start first;
# LongTests.cmake names the few that take far longer.
# The entry's name starts with the program's (without "_tests"): two programs may have suites
# of the same name.
get_filename_component(program_name "${PROGRAM}" NAME)
string(REGEX REPLACE "_tests$" "" program_name "${program_name}")
macro(entry suite_part filter count)
  set(name "${program_name}.${suite_part}")
  math(EXPR cost "2 * ${count}")
  string(APPEND entries
         "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
         "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
         " COST ${cost} ENVIRONMENT [==[ALSOFT_DRIVERS=null;SDL_VIDEODRIVER=dummy]==])\n")
endmacro()

foreach(suite IN LISTS suites)
  set(cases ${cases_${suite}})
  list(LENGTH cases count)
  if(count EQUAL 0)
    continue()
  endif()
  if(TESTS_PER_ENTRY EQUAL 0 OR count LESS_EQUAL TESTS_PER_ENTRY)
    entry("${suite}" "${suite}.*" ${count})
    continue()
  endif()
  # A large suite in chunks of consecutive cases, each named by its first and last case.
  set(first 0)
  while(first LESS count)
    math(EXPR last "${first} + ${TESTS_PER_ENTRY} - 1")
    if(last GREATER_EQUAL count)
      math(EXPR last "${count} - 1")
    endif()
    set(filter "")
    foreach(index RANGE ${first} ${last})
      list(GET cases ${index} case)
      list(APPEND filter "${suite}.${case}")
    endforeach()
    list(GET cases ${first} first_case)
    list(GET cases ${last} last_case)
    list(JOIN filter ":" filter)
    math(EXPR size "${last} - ${first} + 1")
    if(size EQUAL 1)
      entry("${suite}.${first_case}" "${filter}" 1)
    else()
      # The last case without what it shares with the first up to a "/" or "_":
      # "Case/level07_tablet..tallphone".
      string(LENGTH "${first_case}" length)
      set(shared 0)
      set(cut 0)
      while(shared LESS length)
        string(SUBSTRING "${first_case}" ${shared} 1 a)
        string(SUBSTRING "${last_case}" ${shared} 1 b)
        if(NOT a STREQUAL b)
          break()
        endif()
        math(EXPR shared "${shared} + 1")
        if(a STREQUAL "/" OR a STREQUAL "_")
          set(cut ${shared})
        endif()
      endwhile()
      string(SUBSTRING "${last_case}" ${cut} -1 last_part)
      entry("${suite}.${first_case}..${last_part}" "${filter}" ${size})
    endif()
    math(EXPR first "${last} + 1")
  endwhile()
endforeach()

file(WRITE "${OUTPUT}" "${entries}")
