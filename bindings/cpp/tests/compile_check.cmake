# SPDX-License-Identifier: MIT
# cmake -DCXX=<C++ compiler> -DINCLUDE_DIR=<include> -DWORK_DIR=<folder>
#       -P compile_check.cmake
# What the compiler must refuse in a call of quvin::ean128: values of the
# wrong type, above all those that would otherwise reach the library as a
# null or wild pointer. A call with the right types must compile, so that a
# refusal is the call's and not the set-up's.
cmake_policy(VERSION 3.16)

set(accepted
    "quvin::ean128(\"95990913234012345678901234560112310012500\", \"x.bmp\")"
    "quvin::ean128(std::string(), std::filesystem::path(\"x.bmp\"), 600, 1)")
set(refused
    "quvin::ean128(12345, \"x.bmp\")"
    "quvin::ean128(nullptr, \"x.bmp\")"
    "quvin::ean128(0, \"x.bmp\")"
    "quvin::ean128(\"95990913234012345678901234560112310012500\", 42)"
    "quvin::ean128(\"95990913234012345678901234560112310012500\", \"x.bmp\", \"300\")")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(index 0)
foreach(kind accepted refused)
  foreach(call IN LISTS ${kind})
    math(EXPR index "${index} + 1")
    set(source "${WORK_DIR}/call-${index}.cpp")
    file(WRITE "${source}" "#include \"quvin.hpp\"\n#include <string>\nvoid f() { ${call}; }\n")
    execute_process(COMMAND "${CXX}" -std=c++17 -fsyntax-only -I "${INCLUDE_DIR}" "${source}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(kind STREQUAL "accepted" AND NOT status EQUAL 0)
      message(FATAL_ERROR "${call} does not compile:\n${out}")
    elseif(kind STREQUAL "refused" AND status EQUAL 0)
      message(FATAL_ERROR "${call} compiles; it must be refused")
    endif()
  endforeach()
endforeach()
list(LENGTH refused count)
message(STATUS "${count} calls with values of the wrong type refused by the compiler")
