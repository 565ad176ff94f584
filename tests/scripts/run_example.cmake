# SPDX-License-Identifier: MIT
# cmake -DCLI=<quvin command> -DOUTPUT=<file> -P run_example.cmake -- PROGRAM ARGS...
# Runs an example program that renders the example data to OUTPUT and checks
# that OUTPUT equals what the quvin command writes for the same data.
include(${CMAKE_CURRENT_LIST_DIR}/label_check.cmake)

set(command "")
set(after_dashes FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_dashes)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_dashes TRUE)
  endif()
endforeach()

file(REMOVE "${OUTPUT}")
run_checked(${command})
make_reference("${CLI}" "${OUTPUT}.reference")
check_label("${OUTPUT}" "${OUTPUT}.reference")
