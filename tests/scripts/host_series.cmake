# SPDX-License-Identifier: MIT
# cmake -DREFERENCE=<quvin_dll_host> -DLIBRARY=<quvin.so> -DCLI=<quvin command>
#       -DWORK_DIR=<folder> [-DENV=<VAR=value;...>] [-DMISSING=<what is missing>]
#       [-DREQUIRE=<file> -DREQUIRE_MESSAGE=<how to get it>] [-DALL_ROWS=ON]
#       -P host_series.cmake -- PROGRAM ARGS...
#
# A host program in some language makes the fixed series of calls of
# tests/hosts/dll_host.c and prints "name: result" for each. Runs it as
# PROGRAM ARGS... WORK_DIR/host (with ENV set), runs the C reference
# (REFERENCE LIBRARY WORK_DIR/reference), which checks every result itself,
# and fails unless the host printed the same lines and wrote the same files,
# byte for byte. The images must also equal what the quvin command writes for
# the same arguments.
#
# MISSING (or a REQUIRE file that does not exist) names the runtime that is
# not installed: the test then says SKIPPED, or fails under CI=true.
include(${CMAKE_CURRENT_LIST_DIR}/label_check.cmake)

if(NOT MISSING AND REQUIRE AND NOT EXISTS "${REQUIRE}")
  set(MISSING "${REQUIRE_MESSAGE}")
endif()
if(MISSING)
  skip_test("${MISSING}")
endif()

arguments_after_dashes(command)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/host" "${WORK_DIR}/reference" "${WORK_DIR}/command")

execute_process(COMMAND "${REFERENCE}" "${LIBRARY}" "${WORK_DIR}/reference"
                RESULT_VARIABLE status OUTPUT_VARIABLE expected)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the reference host failed (${status}): ${REFERENCE} ${LIBRARY}")
endif()

# The rows with data bytes above 0x7F are the C hosts' alone (ALL_ROWS): C#,
# Java and JavaScript strings are Unicode and cross to the library as UTF-8
# on Linux, two bytes for each of these characters, so a host in those
# languages would have to pass bytes, not text. Every other row is the
# series of every host.
set(bytes_only_rows "high-bytes" "high-bytes-fine" "bad-data-high-byte")
if(ALL_ROWS)
  set(bytes_only_rows "")
endif()
foreach(row IN LISTS bytes_only_rows)
  string(REGEX REPLACE "(^|\n)${row}: [^\n]*\n" "\\1" expected "${expected}")
  file(REMOVE "${WORK_DIR}/reference/${row}.bmp")
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${ENV} ${command} "${WORK_DIR}/host"
                RESULT_VARIABLE status OUTPUT_VARIABLE printed)
string(REPLACE ";" " " shown "${command}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "failed (${status}): ${shown} ${WORK_DIR}/host\n${printed}")
endif()
if(NOT printed STREQUAL expected)
  file(WRITE "${WORK_DIR}/host.txt" "${printed}")
  file(WRITE "${WORK_DIR}/reference.txt" "${expected}")
  message(FATAL_ERROR "${shown} printed\n${printed}\nwhere the C host printed\n${expected}"
                      "(both in ${WORK_DIR})")
endif()

file(GLOB_RECURSE host_files RELATIVE "${WORK_DIR}/host" "${WORK_DIR}/host/*")
file(GLOB_RECURSE reference_files RELATIVE "${WORK_DIR}/reference" "${WORK_DIR}/reference/*")
list(SORT host_files)
list(SORT reference_files)
if(NOT host_files STREQUAL reference_files)
  message(FATAL_ERROR "the host wrote [${host_files}], the C host [${reference_files}]")
endif()
foreach(name IN LISTS host_files)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK_DIR}/host/${name}"
                          "${WORK_DIR}/reference/${name}" RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${WORK_DIR}/host/${name} differs from the C host's")
  endif()
endforeach()

# The images of the series as the quvin command writes them:
# name, data, resolution, fine mode.
set(images
    "standard ${EXAMPLE_DATA} 300 0"
    "fine-reduced ${EXAMPLE_DATA} 600 1"
    "fine ${EXAMPLE_DATA} 600 2"
    "byte-0a 56508899579032892184011070434192541224824 300 0")
foreach(image IN LISTS images)
  separate_arguments(image)
  list(GET image 0 name)
  list(GET image 1 data)
  list(GET image 2 resolution)
  list(GET image 3 fine_mode)
  set(written "${WORK_DIR}/command/${name}.bmp")
  run_checked("${CLI}" ${data} "${written}" --resolution ${resolution} --fine-mode ${fine_mode})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK_DIR}/host/${name}.bmp"
                          "${written}" RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${WORK_DIR}/host/${name}.bmp differs from what the quvin command "
                        "writes (${written})")
  endif()
endforeach()

list(LENGTH host_files count)
message(STATUS "${shown}: the C host's results, and ${count} files equal to its and to the command's")
