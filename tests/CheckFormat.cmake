# Fails when any C++ source of the project is not clang-format clean.
file(GLOB_RECURSE sources
  ${ROOT}/host/*.h ${ROOT}/host/*.cpp ${ROOT}/plugin/*.h ${ROOT}/plugin/*.cpp
  ${ROOT}/job/*.h ${ROOT}/job/*.cpp ${ROOT}/chain/*.h ${ROOT}/chain/*.cpp
  ${ROOT}/envelope/*.h ${ROOT}/envelope/*.cpp
  ${ROOT}/binding/*.h ${ROOT}/binding/*.cpp ${ROOT}/runner/*.h ${ROOT}/runner/*.cpp
  ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp
  ${ROOT}/fuzz/*.h ${ROOT}/fuzz/*.cpp)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
  RESULT_VARIABLE rc ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "not clang-format clean (run clang-format -i on these):\n${errors}")
endif()
