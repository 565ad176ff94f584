# SPDX-License-Identifier: MIT
# Helpers of the bindings' CMakeLists.txt files.

# quvin_binding_tests(VAR): VAR is true when the bindings are tested against
# this build's quvin.so: the tests are built, and the library is not built
# with sanitizers (quvin_sanitized: an instrumented library loads only into
# programs built with the same run time, which no host language's
# interpreter is).
function(quvin_binding_tests var)
  if(quvin_tests AND NOT quvin_sanitized)
    set(${var} TRUE PARENT_SCOPE)
  else()
    set(${var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# quvin_readme_program_test(LANGUAGE FENCE FILE [ENV VAR=value...] [BUILD program args...]
#                           COMMAND program args...)
# The test readme_program_LANGUAGE: the README's program block of FENCE,
# written to FILE in a fresh folder, compiled there by BUILD if given and run
# there as COMMAND, must write label.bmp equal to what the quvin command
# writes (tests/scripts/binding_check.cmake). The one runner of every
# language's README program.
function(quvin_readme_program_test language fence file)
  cmake_parse_arguments(PARSE_ARGV 3 program "" "" "ENV;BUILD;COMMAND")
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  string(REPLACE ";" "|" environment "${program_ENV}")
  string(REPLACE ";" "|" build "${program_BUILD}")
  add_test(NAME readme_program_${language}
           COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:quvin-cli>
                   -DWORK_DIR=${PROJECT_BINARY_DIR}/readme-programs/${language}
                   "-DENV=${environment}" "-DBUILD=${build}" -DPYTHON=${Python3_EXECUTABLE}
                   -DREADME=${PROJECT_SOURCE_DIR}/README.md -DLANGUAGE=${fence} -DSOURCE=${file}
                   -DLABEL=label.bmp -P ${PROJECT_SOURCE_DIR}/tests/scripts/binding_check.cmake
                   -- ${program_COMMAND})
endfunction()

# quvin_files_test(NAME [ENV VAR=value...] [COMPARE layout...] [THREADS n] [LABEL file]
#                  COMMAND program args...)
# The test NAME runs COMMAND in an empty folder of its own (an argument "."
# names it) and compares the files it wrote with the quvin command's
# (tests/scripts/binding_check.cmake): NAME.bmp for each layout of COMPARE
# (standard, fine-reduced, fine), thread-<i>.bmp for i below THREADS, LABEL
# in the standard layout. An argument %EXAMPLE_DATA% is the example data.
function(quvin_files_test name)
  cmake_parse_arguments(PARSE_ARGV 1 files "" "THREADS;LABEL" "ENV;COMPARE;COMMAND")
  string(REPLACE ";" "|" environment "${files_ENV}")
  string(REPLACE ";" "|" compare "${files_COMPARE}")
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:quvin-cli>
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name} "-DENV=${environment}"
                   "-DCOMPARE=${compare}" "-DTHREADS=${files_THREADS}" "-DLABEL=${files_LABEL}"
                   -P ${PROJECT_SOURCE_DIR}/tests/scripts/binding_check.cmake -- ${files_COMMAND})
endfunction()

# quvin_missing_tool_test(NAME MESSAGE): the test NAME stands for tests whose
# tool is not installed. Under CI=true it fails with MESSAGE; elsewhere it
# says SKIPPED and is reported as skipped.
function(quvin_missing_tool_test name message)
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} "-DMISSING=${message}"
                   -P ${PROJECT_SOURCE_DIR}/tests/scripts/binding_check.cmake)
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
endfunction()
