# Included by the main build when ORVANE_BUILD_FUZZ is on: builds the fuzz
# project (fuzz/CMakeLists.txt) with clang, whatever compiler the main build
# uses, and adds a test per fuzz target that runs it for a fixed number of
# inputs on its seed corpus and its regression cases.
find_program(ORVANE_FUZZ_CXX NAMES clang++ clang++-14 DOC "clang for the fuzz targets")
if(NOT ORVANE_FUZZ_CXX)
  message(WARNING "ORVANE_BUILD_FUZZ is on, but there is no clang++: the fuzz targets are "
                  "not built (tools/install-deps.sh installs clang)")
  return()
endif()

include(ExternalProject)
set(ORVANE_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
ExternalProject_Add(orvane_fuzz
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  BINARY_DIR ${ORVANE_FUZZ_DIR}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${ORVANE_FUZZ_CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

if(ORVANE_BUILD_TESTS)
  set(fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  # fuzz_test(NAME TARGET RUNS CORPUS... [ENV value]): the target on a fresh
  # working corpus (new inputs go there) and the given ones, read only.
  function(fuzz_test name target runs)
    cmake_parse_arguments(F "" "ENV" "CORPUS" ${ARGN})
    list(JOIN F_CORPUS "|" corpus)
    add_test(NAME fuzz.${name}
             COMMAND ${CMAKE_COMMAND} -DFUZZER=${ORVANE_FUZZ_DIR}/${target}
                     -DWORK=${ORVANE_FUZZ_DIR}/work/${name} -DRUNS=${runs}
                     "-DCORPUS=${corpus}" -DDICT=${fuzz}/scene.dict "-DFAULTS=${F_ENV}"
                     -P ${fuzz}/RunFuzz.cmake)
  endfunction()
  fuzz_test(scene_file fuzz_scene_file 300
            CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/examples ${fuzz}/regressions/scene)
  fuzz_test(script_quoting fuzz_script_quoting 20000 CORPUS ${fuzz}/regressions/script-quoting)
  # The fault-arming mode: a failed run that split nothing must leave the
  # scene as it was (see fuzz/README.md).
  option(ORVANE_FUZZ_FAULTS "Also run the scene fuzz target with host faults armed" ON)
  if(ORVANE_FUZZ_FAULTS)
    fuzz_test(scene_file_faults fuzz_scene_file 300 ENV 1
              CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/examples ${fuzz}/regressions/faults)
  endif()
endif()
