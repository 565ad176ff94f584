# SPDX-License-Identifier: MIT
# cmake -DCLI=<quvin command> -DOUTPUT=<file> -P run_example.cmake -- PROGRAM ARGS...
# Runs an example program that renders the example data to OUTPUT and checks
# that OUTPUT equals what the quvin command writes for the same data.
include(${CMAKE_CURRENT_LIST_DIR}/label_check.cmake)

arguments_after_dashes(command)

file(REMOVE "${OUTPUT}")
run_checked(${command})
make_reference("${CLI}" "${OUTPUT}.reference")
check_label("${OUTPUT}" "${OUTPUT}.reference")
