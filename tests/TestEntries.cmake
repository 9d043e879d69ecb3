# Run after a test program is linked (cmake -P): lists the program's test cases and writes
# the ctest entries that run them. Every case runs in exactly one entry:
# - a suite of at least ten cases, or one that LongTests.cmake names, is an entry of its own,
#   "<program>.<suite>" (gameplay.LevelStart);
# - smaller suites that follow one another share an entry until it holds ten cases or more,
#   named by the program and every suite in it, "<program>.<suite>+<suite>+…"
#   (platform.Timer+RunLoop+Layer), so that `ctest -R RunLoop` still finds it;
# - with TESTS_PER_ENTRY set, suites are not joined, and a larger suite runs in chunks of that
#   many cases, "<program>.<suite>.<first case>..<last case>".
#
# A process per case, or even per small suite, costs more than the cases themselves: a
# sanitized program takes most of a second to load its hundred and eighty libraries and to
# look for leaks at its exit. A failing case is still named, in gtest's own output, which
# ctest shows on failure.
#
#   PROGRAM          the test program
#   OUTPUT           the file of entries to write (read by ctest through TEST_INCLUDE_FILES)
#   WORKING_DIR      where the entries run
#   TESTS_PER_ENTRY  at most this many cases in one entry (0: suites whole, small ones joined)
#   LONG_TESTS       the file that names the long entries and their costs (LongTests.cmake)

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

# The long entries, "name cost" pairs (long_tests).
set(long_tests "")
if(LONG_TESTS)
  include("${LONG_TESTS}")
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
  list(FIND long_tests "${name}" long_index)
  if(long_index GREATER_EQUAL 0)
    math(EXPR long_index "${long_index} + 1")
    list(GET long_tests ${long_index} cost)
  endif()
  string(APPEND entries
         "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
         "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
         " COST ${cost} ENVIRONMENT [==[ALSOFT_DRIVERS=null;SDL_VIDEODRIVER=dummy]==])\n")
endmacro()

# Small suites are joined until an entry holds this many cases.
set(joined_cases 10)
set(joined_names "")
set(joined_filter "")
set(joined_count 0)
macro(flush_joined)
  if(joined_count GREATER 0)
    list(JOIN joined_names "+" joined_names)
    list(JOIN joined_filter ":" joined_filter)
    entry("${joined_names}" "${joined_filter}" ${joined_count})
  endif()
  set(joined_names "")
  set(joined_filter "")
  set(joined_count 0)
endmacro()

foreach(suite IN LISTS suites)
  set(cases ${cases_${suite}})
  list(LENGTH cases count)
  if(count EQUAL 0)
    continue()
  endif()
  if(TESTS_PER_ENTRY EQUAL 0)
    list(FIND long_tests "${program_name}.${suite}" long_index)
    if(count GREATER_EQUAL joined_cases OR long_index GREATER_EQUAL 0)
      entry("${suite}" "${suite}.*" ${count})
      continue()
    endif()
    list(APPEND joined_names "${suite}")
    list(APPEND joined_filter "${suite}.*")
    math(EXPR joined_count "${joined_count} + ${count}")
    if(joined_count GREATER_EQUAL joined_cases)
      flush_joined()
    endif()
    continue()
  endif()
  if(count LESS_EQUAL TESTS_PER_ENTRY)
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

flush_joined()

file(WRITE "${OUTPUT}" "${entries}")
