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
  # fuzz_test(NAME TARGET RUNS CORPUS... [ENV value] [DICT file]
  # [OUTSIDE regex]): the target on a fresh working corpus (new inputs go
  # there) and the given ones, read only; the dictionary is scene.dict
  # unless given; crashes inside the library OUTSIDE names are listed, not
  # failed (see RunFuzz.cmake).
  function(fuzz_test name target runs)
    cmake_parse_arguments(F "" "ENV;DICT;OUTSIDE" "CORPUS" ${ARGN})
    list(JOIN F_CORPUS "|" corpus)
    if(NOT F_DICT)
      set(F_DICT ${fuzz}/scene.dict)
    endif()
    add_test(NAME fuzz.${name}
             COMMAND ${CMAKE_COMMAND} -DFUZZER=${ORVANE_FUZZ_DIR}/${target}
                     -DWORK=${ORVANE_FUZZ_DIR}/runs/${name} -DRUNS=${runs}
                     "-DCORPUS=${corpus}" -DDICT=${F_DICT} "-DFAULTS=${F_ENV}"
                     "-DOUTSIDE=${F_OUTSIDE}"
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

  # Rig files: seeds written by fuzz_rig_seeds (small rigs, and two test
  # models of Debian's assimp-testmodels) before the run.
  set(model_prefixes)
  foreach(prefix ${CMAKE_SYSTEM_PREFIX_PATH})
    list(APPEND model_prefixes ${prefix}/share)
  endforeach()
  find_path(ORVANE_ASSIMP_MODELS FBX/huesitos.fbx PATHS ${model_prefixes}
            PATH_SUFFIXES assimp/models NO_DEFAULT_PATH REQUIRED)
  set(rig_seeds ${ORVANE_FUZZ_DIR}/seeds/rig)
  add_test(NAME fuzz.rig_seeds
           COMMAND ${ORVANE_FUZZ_DIR}/fuzz_rig_seeds ${rig_seeds}
                   ${ORVANE_ASSIMP_MODELS}/glTF2/simple_skin/simple_skin.gltf
                   ${ORVANE_ASSIMP_MODELS}/MD5/SimpleCube.md5mesh)
  set_tests_properties(fuzz.rig_seeds PROPERTIES FIXTURES_SETUP fuzz_rig_seeds)
  # Assimp is a system library, not instrumented: its own crashes on
  # malformed files are listed (fuzz/README.md), every other one fails.
  fuzz_test(rig_import fuzz_rig_import 1500 DICT ${fuzz}/rig.dict OUTSIDE "libassimp\\.so"
            CORPUS ${rig_seeds} ${fuzz}/regressions/rig)
  set_tests_properties(fuzz.rig_import PROPERTIES FIXTURES_REQUIRED fuzz_rig_seeds)
endif()
