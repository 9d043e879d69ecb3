# Runs one level tool and checks what it says and how it exits:
#   cmake -DCOMMAND=tool|arg|arg -DSTATUS=2 -DEXPECT=regex [-DSTDERR=regex] [-DREJECT=regex]
#         [-DKEEPS=path|path] [-DABSENT=path|path] -P RunTool.cmake
# EXPECT must match what the tool printed (stdout and stderr together), STDERR what it printed
# on stderr alone, and REJECT must match nothing it printed. Each path of KEEPS stands after
# the run as it stood before (its kind, as stat names it without following a link, and for a
# folder what it holds); no path of ABSENT is there after the run.
string(REPLACE "|" ";" command "${COMMAND}")
string(REPLACE "|" ";" keeps "${KEEPS}")
string(REPLACE "|" ";" absent "${ABSENT}")

# What stands at a path: "fifo", "character special file", "directory: a;b", "missing".
function(describe_entry path into)
  execute_process(COMMAND stat -c %F "${path}" RESULT_VARIABLE failed OUTPUT_VARIABLE kind
                  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    set(kind "missing")
  elseif(kind STREQUAL "directory")
    file(GLOB held RELATIVE "${path}" "${path}/*" "${path}/.*")
    list(SORT held)
    set(kind "directory: ${held}")
  endif()
  set(${into} "${kind}" PARENT_SCOPE)
endfunction()

set(index 0)
foreach(path IN LISTS keeps)
  describe_entry("${path}" before_${index})
  math(EXPR index "${index} + 1")
endforeach()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err TIMEOUT 300)
set(all "${out}${err}")
if(NOT "${status}" STREQUAL "${STATUS}")
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n--- stdout\n${out}\n--- stderr\n${err}")
endif()
if(DEFINED EXPECT AND NOT all MATCHES "${EXPECT}")
  message(FATAL_ERROR "the output does not match \"${EXPECT}\"\n--- stdout\n${out}\n--- stderr\n${err}")
endif()
if(DEFINED STDERR AND NOT err MATCHES "${STDERR}")
  message(FATAL_ERROR "stderr does not match \"${STDERR}\"\n--- stderr\n${err}")
endif()
if(DEFINED REJECT AND all MATCHES "${REJECT}")
  message(FATAL_ERROR "the output matches \"${REJECT}\"\n--- stdout\n${out}\n--- stderr\n${err}")
endif()
set(index 0)
foreach(path IN LISTS keeps)
  describe_entry("${path}" after)
  if(NOT after STREQUAL "${before_${index}}")
    message(FATAL_ERROR "${path} was ${before_${index}} before the run and is ${after} after it")
  endif()
  math(EXPR index "${index} + 1")
endforeach()
foreach(path IN LISTS absent)
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(FATAL_ERROR "${path} was written")
  endif()
endforeach()
