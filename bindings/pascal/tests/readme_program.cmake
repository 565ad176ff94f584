# SPDX-License-Identifier: MIT
# cmake -DPYTHON=... -DREADME=README.md -DFPC=<fpc> -DUNIT_DIR=<folder of quvin.pas>
#       -DLIBRARY=<quvin.so> -DCLI=<quvin command> -DWORK_DIR=<folder>
#       -P readme_program.cmake
# The README's Pascal program, exactly as it stands, compiled with the unit
# and run in an empty folder with QUVIN_LIBRARY set: it must write label.bmp
# as the quvin command writes the example.
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/scripts/label_check.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/run")
run_checked("${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/../../../tests/scripts/readme_programs.py"
            extract "${README}" pascal "${WORK_DIR}/print_label.pas")
run_checked("${FPC}" -l- -vw -Sew "-FE${WORK_DIR}" "-FU${WORK_DIR}" "-Fu${UNIT_DIR}"
            "${WORK_DIR}/print_label.pas")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "QUVIN_LIBRARY=${LIBRARY}"
                        "${WORK_DIR}/print_label"
                WORKING_DIRECTORY "${WORK_DIR}/run" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the README's Pascal program exited ${status}")
endif()
make_reference("${CLI}" "${WORK_DIR}/reference.bmp")
check_label("${WORK_DIR}/run/label.bmp" "${WORK_DIR}/reference.bmp")
