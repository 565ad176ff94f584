# SPDX-License-Identifier: MIT
# cmake -DCLI=<quvin command> -DWORK_DIR=<folder> [-DENV=<VAR=value;...>]
#       [-DMISSING=<what is missing>] -P binding_layouts.cmake -- PROGRAM ARGS...
# Runs a binding's test program as PROGRAM ARGS... WORK_DIR (with ENV set) in
# an emptied WORK_DIR; it must exit 0 having written each layout there as
# NAME.bmp, and each file must equal what the quvin command writes. MISSING
# names the tool that is not installed: the test then says SKIPPED, or fails
# under CI=true.
include(${CMAKE_CURRENT_LIST_DIR}/label_check.cmake)

if(MISSING)
  skip_test("${MISSING}")
endif()

arguments_after_dashes(command)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
run_checked("${CMAKE_COMMAND}" -E env ${ENV} ${command} "${WORK_DIR}")
check_layouts("${CLI}" "${WORK_DIR}")
list(LENGTH LAYOUTS count)
message(STATUS "${count} layouts equal to the quvin command's files")
