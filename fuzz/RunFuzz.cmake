# Runs a fuzz target for a fixed number of inputs, as a test.
#
#   FUZZER  the fuzz target
#   WORK    its working corpus, emptied first (new inputs go there)
#   RUNS    how many inputs it runs after the corpus
#   CORPUS  the seed corpora, separated by '|' (read only: every input in
#           them runs first)
#   DICT    the dictionary
#   FAULTS  a value for ORVANE_FUZZ_FAULTS (empty: not set)
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
string(REPLACE "|" ";" corpus "${CORPUS}")
if(FAULTS)
  set(ENV{ORVANE_FUZZ_FAULTS} "${FAULTS}")
endif()
execute_process(COMMAND "${FUZZER}" -runs=${RUNS} -seed=1 -dict=${DICT}
                        -artifact_prefix=${WORK}/ "${WORK}" ${corpus}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${FUZZER} exited with ${code}\n${out}${err}")
endif()
