# SPDX-License-Identifier: MIT
# cmake -DPYTHON=<python3> -DREADME=<README.md> -DFENCE=<language> -DFILE=<name>
#       -DWORK_DIR=<folder> -DCLI=<quvin command> [-DENV=<VAR=value;...>]
#       -P readme_program.cmake -- PROGRAM ARGS...
# Writes the README's program block of FENCE, byte for byte, to
# WORK_DIR/FILE, runs PROGRAM ARGS... in WORK_DIR (with ENV set) and checks
# that it exits 0 having written WORK_DIR/label.bmp, equal to what the quvin
# command writes for the example data.
include(${CMAKE_CURRENT_LIST_DIR}/label_check.cmake)

arguments_after_dashes(command)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
run_checked("${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/readme_programs.py" extract "${README}"
            "${FENCE}" "${WORK_DIR}/${FILE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${ENV} ${command}
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  string(REPLACE ";" " " shown "${command}")
  message(FATAL_ERROR "the README's ${FENCE} program failed (${status}): ${shown} in ${WORK_DIR}")
endif()
make_reference("${CLI}" "${WORK_DIR}/reference.bmp")
check_label("${WORK_DIR}/label.bmp" "${WORK_DIR}/reference.bmp")
