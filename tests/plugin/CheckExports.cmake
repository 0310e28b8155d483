# Lists the defined dynamic symbols of MODULE and compares them with the four
# entry points the host resolves.
execute_process(COMMAND nm -D --defined-only ${MODULE}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(symbols "")
foreach(line ${lines})
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  list(APPEND symbols ${name})
endforeach()
list(SORT symbols)
set(expected Orvane_Execute Orvane_Init XSILoadPlugin XSIUnloadPlugin)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "exported symbols: ${symbols}\nexpected: ${expected}")
endif()
message(STATUS "exports: ${symbols}")
