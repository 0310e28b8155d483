# Runs a fuzz target for a fixed number of inputs, as a test.
#
#   FUZZER  the fuzz target
#   WORK    its working corpus, emptied first (new inputs go there)
#   RUNS    how many inputs it runs after the corpus
#   CORPUS  the seed corpora, separated by '|' (read only: every input in
#           them runs first)
#   DICT    the dictionary
#   FAULTS  a value for ORVANE_FUZZ_FAULTS (empty: not set)
#   OUTSIDE a regular expression for a library that is not ours (empty:
#           none). Then the target runs in a child process that goes on
#           after a crash; a crash whose innermost frame is in that library
#           is listed as the library's, as is a read past the end of a
#           block the library allocated (and sized), and running out of
#           memory in one allocation of over half the limit made by the
#           library; any other crash, a leak, a hang or running out of
#           memory fails the test.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
string(REPLACE "|" ";" corpus "${CORPUS}")
if(FAULTS)
  set(ENV{ORVANE_FUZZ_FAULTS} "${FAULTS}")
endif()
set(work_corpus "${WORK}/corpus")
file(MAKE_DIRECTORY "${work_corpus}")
set(fork)
if(OUTSIDE)
  set(fork -fork=1 -ignore_crashes=1 -ignore_timeouts=0 -ignore_ooms=0 -timeout=10)
endif()
execute_process(COMMAND "${FUZZER}" -runs=${RUNS} -seed=1 -dict=${DICT} ${fork}
                        -artifact_prefix=${WORK}/ "${work_corpus}" ${corpus}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
# In a child process a crash that was let go may still set the exit code:
# then the crashes written decide.
if(NOT code EQUAL 0 AND NOT (OUTSIDE AND err MATCHES "INFO: exiting: "))
  message(FATAL_ERROR "${FUZZER} exited with ${code}\n${out}${err}")
endif()
file(GLOB crashes "${WORK}/crash-*" "${WORK}/leak-*" "${WORK}/timeout-*" "${WORK}/oom-*")
set(runtime "in (__sanitizer|__asan|__lsan|__ubsan|__interceptor|fuzzer::|operator new|operator delete|malloc|free|calloc|realloc|posix_memalign|aligned_alloc|raise|abort|__pthread_kill|pthread_kill|gsignal)")
# The innermost stack frame of report that is no frame of runtime, into out
# ("" when there is none).
function(first_frame_of_ours report out)
  string(REGEX MATCHALL "\n *#[0-9]+ [^\n]*" frames "${report}")
  foreach(f ${frames})
    if(NOT f MATCHES "${runtime}")
      set(${out} "${f}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()
foreach(crash ${crashes})
  # An input that ran out of memory is replayed with a limit on one
  # allocation of half the memory limit: where one allocation that large
  # was made, its stack says whose it is (the memory limit's own report
  # shows only libFuzzer's driver); otherwise the memory report stands.
  set(replay)
  get_filename_component(artifact "${crash}" NAME)
  if(OUTSIDE AND artifact MATCHES "^oom-")
    set(replay -malloc_limit_mb=1024)
  endif()
  execute_process(COMMAND "${FUZZER}" ${replay} "${crash}" RESULT_VARIABLE code OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  # The innermost frame that is not the sanitizers', libFuzzer's, the
  # allocator's or abort's; for an access past a block, also that of the
  # code that allocated the block (the library sizes its own arrays).
  first_frame_of_ours("${err}" frame)
  set(allocator "")
  string(FIND "${err}" "allocated by thread" at)
  if(at GREATER_EQUAL 0 AND err MATCHES "heap-buffer-overflow")
    string(SUBSTRING "${err}" ${at} -1 allocation)
    first_frame_of_ours("${allocation}" allocator)
  endif()
  if(OUTSIDE AND allocator MATCHES "${OUTSIDE}")
    string(STRIP "${frame}" frame)
    string(STRIP "${allocator}" allocator)
    message(STATUS "a read past an array the library allocated and sized: ${crash}\n"
                   "  ${frame}\n  allocated at ${allocator}")
  elseif(OUTSIDE AND frame MATCHES "${OUTSIDE}")
    string(STRIP "${frame}" frame)
    if(replay)
      message(STATUS "out of memory inside the library, not in our code: ${crash}\n  ${frame}")
    else()
      message(STATUS "a crash inside the library, not in our code: ${crash}\n  ${frame}")
    endif()
  else()
    message(FATAL_ERROR "${crash}:\n${out}${err}")
  endif()
endforeach()
