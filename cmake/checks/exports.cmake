# SPDX-License-Identifier: MIT
# cmake -DLIBRARY=quvin.so -DNM=nm -P cmake/checks/exports.cmake
# Fails unless the library's dynamic symbol table defines exactly EAN128.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
if(NOT names STREQUAL "EAN128")
  message(FATAL_ERROR "quvin.so must export EAN128 alone; it exports: ${names}")
endif()
message(STATUS "exports: ${names}")
