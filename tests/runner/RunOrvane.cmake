# Runs the orvane runner once and checks what it did.
#
#   ORVANE       the runner
#   ARGS         its arguments, separated by '|'
#   EXIT         the exit code it must return
#   STDOUT       a regular expression its standard output must match
#   NOT_STDOUT   a regular expression its standard output must not match
#   STDERR       a regular expression its standard error must match
#   ONE_LINE_STDERR  when ON, standard error must be exactly one line
#   STDOUT_FILE  a file its standard output must equal
#   ABSENT       a file that must not exist afterwards (removed first)
#   COPY         "FROM|TO": a file copied before the run
#   SAME         "A|B": two files that must be identical afterwards
#   MODULE_ENV   a value for ORVANE_MODULE during the run
#   EXTRACT      "MARKDOWN|FILE": the first json block of MARKDOWN written to
#                FILE before the run
cmake_minimum_required(VERSION 3.20)

string(REPLACE "|" ";" arguments "${ARGS}")
if(DEFINED COPY)
  string(REPLACE "|" ";" copy "${COPY}")
  list(GET copy 0 from)
  list(GET copy 1 to)
  configure_file("${from}" "${to}" COPYONLY)
endif()
if(DEFINED EXTRACT)
  string(REPLACE "|" ";" extract "${EXTRACT}")
  list(GET extract 0 markdown)
  list(GET extract 1 target)
  file(READ "${markdown}" text)
  if(NOT text MATCHES "```json\n([^`]*)\n```")
    message(FATAL_ERROR "${markdown} has no json block")
  endif()
  file(WRITE "${target}" "${CMAKE_MATCH_1}\n")
endif()
if(DEFINED ABSENT)
  file(REMOVE "${ABSENT}")
endif()
if(DEFINED MODULE_ENV)
  set(ENV{ORVANE_MODULE} "${MODULE_ENV}")
endif()

execute_process(COMMAND "${ORVANE}" ${arguments}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)

set(failures "")
if(NOT "${code}" STREQUAL "${EXIT}")
  string(APPEND failures "exit code ${code}, expected ${EXIT}\n")
endif()
# Adds to failures when the regular expression given in the variable named
# pattern (if defined) matches text and must not, or does not and must.
macro(check_match text pattern must what)
  if(DEFINED ${pattern})
    if(${text} MATCHES "${${pattern}}")
      set(matched ON)
    else()
      set(matched OFF)
    endif()
    if(NOT "${matched}" STREQUAL "${must}")
      string(APPEND failures "${what}: ${${pattern}}\n")
    endif()
  endif()
endmacro()
check_match(out STDOUT ON "standard output does not match")
check_match(out NOT_STDOUT OFF "standard output matches, but must not")
check_match(err STDERR ON "standard error does not match")
if(ONE_LINE_STDERR AND NOT err MATCHES "^[^\n]+\n$")
  string(APPEND failures "standard error is not exactly one line\n")
endif()
if(DEFINED STDOUT_FILE)
  file(READ "${STDOUT_FILE}" expected)
  if(NOT out STREQUAL expected)
    string(APPEND failures "standard output differs from ${STDOUT_FILE}\n")
  endif()
endif()
if(DEFINED ABSENT AND EXISTS "${ABSENT}")
  string(APPEND failures "${ABSENT} was written\n")
endif()
if(DEFINED SAME)
  string(REPLACE "|" ";" same "${SAME}")
  list(GET same 0 a)
  list(GET same 1 b)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${a}" "${b}" RESULT_VARIABLE differ)
  if(differ)
    string(APPEND failures "${a} and ${b} differ\n")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "orvane ${arguments}\n${failures}--- stdout:\n${out}--- stderr:\n${err}")
endif()
