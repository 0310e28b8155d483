# Runs the Khronos glTF validator on every .glb and .gltf file directly in
# the folders DIRS ("|"-separated); fails when there is none, or when any
# has an error or a warning. NODE, SCRIPT: node and tools/validator/validate.js
# as installed in the build tree.
string(REPLACE "|" ";" dirs "${DIRS}")
set(files)
foreach(dir ${dirs})
  file(GLOB found ${dir}/*.glb ${dir}/*.gltf)
  list(APPEND files ${found})
endforeach()
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "no glTF file to validate in ${DIRS}")
endif()
execute_process(COMMAND ${NODE} ${SCRIPT} ${files} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the validator found errors or warnings")
endif()
