# Runs one level tool and checks what it says and how it exits:
#   cmake -DCOMMAND=tool|arg|arg -DSTATUS=2 -DEXPECT=regex [-DSTDERR=regex] [-DREJECT=regex]
#         -P RunTool.cmake
# EXPECT must match what the tool printed (stdout and stderr together), STDERR what it printed
# on stderr alone, and REJECT must match nothing it printed.
string(REPLACE "|" ";" command "${COMMAND}")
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
