# SPDX-License-Identifier: MIT
# cmake -DCASES=<file> -DTEMPLATE=<file> -DWORK_DIR=<folder> [-DREFUSAL=<regex>]
#       -P wrong_types_check.cmake -- COMPILER ARGS...
# What a binding's compiler must refuse: calls with values of the wrong
# type. CASES has one call a line, "accept: CALL" or "refuse: CALL" (other
# lines are comments; @EXAMPLE_DATA@ in a call is the example data); each is
# put in place of @CALL@ in TEMPLATE and
# compiled as COMPILER ARGS... SOURCE, in WORK_DIR. Every refused call must
# fail to compile and every accepted one must compile, so that a refusal is
# the call's and not the set-up's. With REFUSAL, a refused call's compiler
# output must match it, so that it fails for its argument's type.
cmake_policy(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/label_check.cmake)

arguments_after_dashes(compiler)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# NAME.cpp.in gives sources NAME_1.cpp, NAME_2.cpp, ...
get_filename_component(template_name "${TEMPLATE}" NAME_WLE)
get_filename_component(extension "${template_name}" LAST_EXT)
file(STRINGS "${CASES}" cases REGEX "^(accept|refuse): ")
set(index 0)
set(refused 0)
foreach(case IN LISTS cases)
  string(REGEX MATCH "^(accept|refuse): (.*)$" _ "${case}")
  set(kind "${CMAKE_MATCH_1}")
  string(CONFIGURE "${CMAKE_MATCH_2}" CALL @ONLY)
  math(EXPR index "${index} + 1")
  set(source "${WORK_DIR}/call_${index}${extension}")
  configure_file("${TEMPLATE}" "${source}" @ONLY)
  execute_process(COMMAND ${compiler} "${source}" WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(kind STREQUAL "accept" AND NOT status EQUAL 0)
    message(FATAL_ERROR "${CALL} does not compile:\n${out}")
  elseif(kind STREQUAL "refuse")
    if(status EQUAL 0)
      message(FATAL_ERROR "${CALL} compiles; it must be refused")
    elseif(REFUSAL AND NOT out MATCHES "${REFUSAL}")
      message(FATAL_ERROR "${CALL} was refused, but not as a wrong type (${REFUSAL}):\n${out}")
    endif()
    math(EXPR refused "${refused} + 1")
  endif()
endforeach()
if(refused EQUAL 0)
  message(FATAL_ERROR "${CASES}: no call to refuse")
endif()
message(STATUS "${refused} calls with values of the wrong type refused by the compiler")
