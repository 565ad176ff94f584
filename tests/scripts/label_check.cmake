# SPDX-License-Identifier: MIT
# Helpers of the test scripts in this folder (include()d, not run).

# The example data, from the header the C++ tests and the C hosts take it from.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../support/example.h" EXAMPLE_DATA
     REGEX "^#define QUVIN_TEST_EXAMPLE_DATA \"[0-9]+\"$")
string(REGEX REPLACE "^#define QUVIN_TEST_EXAMPLE_DATA \"([0-9]+)\"$" "\\1" EXAMPLE_DATA "${EXAMPLE_DATA}")
if(NOT EXAMPLE_DATA MATCHES "^[0-9]+$")
  message(FATAL_ERROR "tests/support/example.h: no QUVIN_TEST_EXAMPLE_DATA")
endif()
# The three layouts: "NAME RESOLUTION FINE_MODE".
set(LAYOUTS "standard 300 0" "fine-reduced 600 1" "fine 600 2")

# arguments_after_dashes(VAR): the arguments that follow "--" on the command
# line of `cmake -P script -- ...`, as a list in VAR.
macro(arguments_after_dashes var)
  set(${var} "")
  set(_after_dashes FALSE)
  math(EXPR _last "${CMAKE_ARGC} - 1")
  foreach(_i RANGE ${_last})
    if(_after_dashes)
      list(APPEND ${var} "${CMAKE_ARGV${_i}}")
    elseif(CMAKE_ARGV${_i} STREQUAL "--")
      set(_after_dashes TRUE)
    endif()
  endforeach()
endmacro()

# skip_test(REASON): a test whose tool or set-up is missing. Under CI=true it
# fails with REASON; elsewhere it prints "SKIPPED: REASON", which the test's
# SKIP_REGULAR_EXPRESSION reads, and ends the script (a macro, so that its
# return() ends the script that calls it).
macro(skip_test reason)
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "${reason}")
  endif()
  message("SKIPPED: ${reason}")
  return()
endmacro()

# run_checked(COMMAND...): runs the command and fails the test unless it exits 0.
function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${shown}")
  endif()
endfunction()

# check_label(FILE REFERENCE): FILE is a standard-layout bar code file, 3662
# bytes that open with "BM" and that size, equal byte for byte to REFERENCE.
function(check_label file reference)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "no file was written: ${file}")
  endif()
  file(SIZE "${file}" size)
  file(READ "${file}" head LIMIT 6 HEX)
  if(NOT size EQUAL 3662 OR NOT head STREQUAL "424d4e0e0000")
    message(FATAL_ERROR "${file}: ${size} bytes opening ${head}; a standard bar code file "
                        "has 3662 bytes opening 424d4e0e0000 (\"BM\", 3662)")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${file}" "${reference}"
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${file} differs from ${reference}")
  endif()
endfunction()

# make_reference(CLI FILE): the build's own quvin command renders the example
# data to FILE, the bytes every other way of calling the library must match.
function(make_reference cli file)
  file(REMOVE "${file}")
  run_checked("${cli}" ${EXAMPLE_DATA} "${file}")
endfunction()
