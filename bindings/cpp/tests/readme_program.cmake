# SPDX-License-Identifier: MIT
# cmake -DPYTHON=... -DREADME=README.md -DCXX=<C++ compiler> -DINCLUDE_DIR=<include>
#       -DLIBRARY=<quvin.so> -DCLI=<quvin command> -DWORK_DIR=<folder>
#       -P readme_program.cmake
# The README's C++ program, exactly as it stands, compiled against this
# build's header and library (with a run path to it) and run in an empty
# folder: it must write label.bmp as the quvin command writes the example.
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/scripts/label_check.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/run")
run_checked("${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/../../../tests/scripts/readme_programs.py"
            extract "${README}" cpp "${WORK_DIR}/label.cpp")
get_filename_component(library_dir "${LIBRARY}" DIRECTORY)
run_checked("${CXX}" -std=c++17 -Wall -Wextra -Wconversion -Wsign-conversion -Werror -I "${INCLUDE_DIR}" -I "${GENERATED_INCLUDE_DIR}" -o "${WORK_DIR}/label"
            "${WORK_DIR}/label.cpp" "${LIBRARY}" "-Wl,-rpath,${library_dir}")
execute_process(COMMAND "${WORK_DIR}/label" WORKING_DIRECTORY "${WORK_DIR}/run"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the README's C++ program exited ${status}")
endif()
make_reference("${CLI}" "${WORK_DIR}/reference.bmp")
check_label("${WORK_DIR}/run/label.bmp" "${WORK_DIR}/reference.bmp")
