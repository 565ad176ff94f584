# SPDX-License-Identifier: MIT
# cmake -DCC=<C compiler> -DCXX=<C++ compiler> -DINCLUDE_DIR=<include>
#       -DWORK_DIR=<folder> -P header_standards.cmake
# The headers stand alone: quvin.h and quvin.hpp, copied out of include/
# into a folder of their own (as a C, Delphi or VBA user copies quvin.h),
# compile from there without a warning, quvin.h as C89, C99, C11, C++98,
# C++11 and C++17, each -pedantic, and quvin.hpp as C++17: a program that
# includes the header and takes EAN128's address is compiled in each
# standard with -Wall -Wextra -Werror and that folder as its only -I.
set(cases
    "quvin.h c ${CC} -std=c89"
    "quvin.h c ${CC} -std=c99"
    "quvin.h c ${CC} -std=c11"
    "quvin.h cpp ${CXX} -std=c++98"
    "quvin.h cpp ${CXX} -std=c++11"
    "quvin.h cpp ${CXX} -std=c++17"
    "quvin.hpp cpp ${CXX} -std=c++17")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/alone")
file(COPY "${INCLUDE_DIR}/quvin.h" "${INCLUDE_DIR}/quvin.hpp" DESTINATION "${WORK_DIR}/alone")
foreach(case IN LISTS cases)
  separate_arguments(case)
  list(GET case 0 header)
  list(GET case 1 language)
  list(GET case 2 compiler)
  list(GET case 3 standard)
  set(source "${WORK_DIR}/${header}-${standard}.${language}")
  file(WRITE "${source}" "#include \"${header}\"\n"
                         "int main(void)\n{\n"
                         "    int32_t (QUVIN_CALL *f)(int32_t, const char *, const char *, int32_t, int32_t) = EAN128;\n"
                         "    return f == 0 ? RESULT_BAD_LAYOUT : RESULT_OK;\n}\n")
  execute_process(COMMAND "${compiler}" ${standard} -pedantic -Wall -Wextra -Werror -fsyntax-only
                          -I "${WORK_DIR}/alone" "${source}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${header} does not compile with ${compiler} ${standard} -pedantic "
                        "-Wall -Wextra -Werror:\n${out}")
  endif()
  message(STATUS "${header}: ${standard}")
endforeach()
