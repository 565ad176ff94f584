# SPDX-License-Identifier: MIT
# cmake -DCLI=<quvin command> -DWORK_DIR=<folder> [-DENV=<arg|arg...>]
#       [-DMISSING=<what is missing>] [-DCOMPARE=<name|name...>] [-DTHREADS=N]
#       [-DLABEL=<file>] [-DPYTHON=<python3> -DREADME=<README.md>
#       -DLANGUAGE=<fence> -DSOURCE=<file> [-DBUILD=<program|args...>]]
#       -P binding_check.cmake -- PROGRAM ARGS...
#
# With README, the README's program block of LANGUAGE is first written to
# WORK_DIR/SOURCE exactly as it stands, and BUILD (a command, its words
# separated by |, as ENV's are) compiles it there.
# Runs a binding's test program (an argument %EXAMPLE_DATA% becomes the
# example data) in an empty WORK_DIR, its current folder,
# through `cmake -E env ENV...` (VAR=value, --unset=VAR), and fails unless it
# exits 0. Then each file the program had to write must equal what the quvin
# command writes for the example data:
#   COMPARE   WORK_DIR/<name>.bmp for each name: standard, fine-reduced, fine
#   THREADS   WORK_DIR/thread-<i>.bmp for i below N, in the layout i % 3
#   LABEL     WORK_DIR/<file>, the standard layout
# MISSING names the runtime that is not installed: the test then says
# SKIPPED, or fails under CI=true.
include(${CMAKE_CURRENT_LIST_DIR}/label_check.cmake)

if(MISSING)
  skip_test("${MISSING}")
endif()

arguments_after_dashes(command)
string(REPLACE "%EXAMPLE_DATA%" "${EXAMPLE_DATA}" command "${command}")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/command")
if(README)
  run_checked("${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/readme_programs.py" extract "${README}"
              "${LANGUAGE}" "${WORK_DIR}/${SOURCE}")
  if(BUILD)
    string(REPLACE "|" ";" build "${BUILD}")
    execute_process(COMMAND ${build} WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "the README's ${LANGUAGE} program did not compile (${status}): ${BUILD}")
    endif()
  endif()
endif()
string(REPLACE "|" ";" environment "${ENV}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment} ${command}
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status)
string(REPLACE ";" " " shown "${ENV} ${command}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "failed (${status}): ${shown}")
endif()

set(layouts "")
foreach(layout IN LISTS LAYOUTS)
  separate_arguments(layout)
  list(GET layout 0 name)
  list(GET layout 1 resolution)
  list(GET layout 2 fine_mode)
  list(APPEND layouts ${name})
  run_checked("${CLI}" ${EXAMPLE_DATA} "${WORK_DIR}/command/${name}.bmp" --resolution ${resolution}
              --fine-mode ${fine_mode})
endforeach()

function(compare written layout)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK_DIR}/${written}"
                          "${WORK_DIR}/command/${layout}.bmp" RESULT_VARIABLE differs)
  if(NOT EXISTS "${WORK_DIR}/${written}")
    message(FATAL_ERROR "${shown} did not write ${WORK_DIR}/${written}")
  elseif(differs)
    message(FATAL_ERROR "${WORK_DIR}/${written} differs from what the quvin command writes "
                        "(${WORK_DIR}/command/${layout}.bmp)")
  endif()
endfunction()

set(checked "")
string(REPLACE "|" ";" compare_layouts "${COMPARE}")
foreach(layout IN LISTS compare_layouts)
  compare("${layout}.bmp" ${layout})
  list(APPEND checked "${layout}.bmp")
endforeach()
if(THREADS)
  math(EXPR last "${THREADS} - 1")
  foreach(i RANGE ${last})
    math(EXPR layout_index "${i} % 3")
    list(GET layouts ${layout_index} layout)
    compare("thread-${i}.bmp" ${layout})
    list(APPEND checked "thread-${i}.bmp")
  endforeach()
endif()
if(LABEL)
  compare("${LABEL}" standard)
  list(APPEND checked "${LABEL}")
endif()
message(STATUS "${shown}: [${checked}] equal to the quvin command's")
