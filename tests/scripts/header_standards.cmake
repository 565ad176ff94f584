# SPDX-License-Identifier: MIT
# cmake -DCC=<C compiler> -DCXX=<C++ compiler> -DINCLUDE_DIR=<include>
#       -DGENERATED_INCLUDE_DIR=<the build's include> -DWORK_DIR=<folder>
#       -P header_standards.cmake
# quvin.h compiles without a warning as C89, C99, C++98 and C++17, each
# -pedantic, and quvin.hpp as C++17: a program that includes the header and
# takes EAN128's address is compiled in each standard with
# -Wall -Wextra -Werror.
set(cases
    "quvin.h c ${CC} -std=c89"
    "quvin.h c ${CC} -std=c99"
    "quvin.h cpp ${CXX} -std=c++98"
    "quvin.h cpp ${CXX} -std=c++17"
    "quvin.hpp cpp ${CXX} -std=c++17")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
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
                          -I "${INCLUDE_DIR}" -I "${GENERATED_INCLUDE_DIR}" "${source}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${header} does not compile with ${compiler} ${standard} -pedantic "
                        "-Wall -Wextra -Werror:\n${out}")
  endif()
  message(STATUS "${header}: ${standard}")
endforeach()
