# SPDX-License-Identifier: MIT
# cmake -DSTANDARD=-std=c++14 -DWORK_DIR=<folder> -P before_cxx17.cmake -- COMPILER ARGS...
# A program that includes quvin.hpp, compiled before C++17: the compiler must
# refuse it with the one error "quvin.hpp needs C++17", not with errors from
# inside the header.
set(command "")
set(after_dashes OFF)
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(after_dashes)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(after_dashes ON)
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/old.cpp" "#include \"quvin.hpp\"\nint main() { return 0; }\n")
execute_process(COMMAND ${command} ${STANDARD} "${WORK_DIR}/old.cpp"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "quvin.hpp compiled with ${STANDARD}")
endif()
# g++ words it 'error: #error "..."', clang 'error: "..."'.
string(REGEX MATCHALL "error:[^\n]*" errors "${out}")
if(NOT errors MATCHES "^error: (#error )?\"quvin\\.hpp needs C\\+\\+17\"$")
  message(FATAL_ERROR "with ${STANDARD} the errors are not \"quvin.hpp needs C++17\" alone:\n${out}")
endif()
message(STATUS "${STANDARD}: ${errors}")
