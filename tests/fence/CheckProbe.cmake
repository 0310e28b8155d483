# Builds the probe target TARGET in the build tree BUILD (configuration
# CONFIG). EXPECT=compiles: the build must succeed. EXPECT=fails: the build
# must fail because HEADER is not found (as GCC, Clang and MSVC say it), so
# that a probe failing in some other way, e.g. on a header that HEADER
# includes, does not pass; or, with SYMBOL, because the link does not find
# SYMBOL (a library the probe's folder does not link).
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET} --config ${CONFIG}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(EXPECT STREQUAL "compiles")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TARGET} does not build with its folder's flags:\n${out}")
  endif()
elseif(EXPECT STREQUAL "fails")
  if(rc EQUAL 0)
    message(FATAL_ERROR "${TARGET} builds: it can use ${HEADER}${SYMBOL}")
  endif()
  if(SYMBOL)
    string(REPLACE "::" ".." symbol "${SYMBOL}")
    if(NOT out MATCHES "undefined reference to [`']${symbol}")
      message(FATAL_ERROR "${TARGET} fails, but not for want of ${SYMBOL}:\n${out}")
    endif()
    return()
  endif()
  string(REPLACE "." "\\." header "${HEADER}")
  set(notFound "${header}: No such file|'${header}' file not found|"
               "Cannot open include file: '${header}'")
  string(JOIN "" notFound ${notFound})
  if(NOT out MATCHES "${notFound}")
    message(FATAL_ERROR "${TARGET} fails, but not for want of ${HEADER}:\n${out}")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be compiles or fails, not '${EXPECT}'")
endif()
