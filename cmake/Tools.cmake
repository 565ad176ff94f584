# SPDX-License-Identifier: MIT
# The outside tools of the optional parts (the bindings' compilers and
# runtimes), probed only when a part that needs them is asked for. A tool is
# taken only when it runs: a program of that name that fails its check is
# as good as none. Where no program of the name works, configure stops,
# naming the part that asked, the tool and its Debian package.
#
#   quvin_require_program(VAR PROGRAM PACKAGE [CHECK arg...])
#
# sets VAR (a cache entry, as find_program does) to the first PROGRAM on the
# PATH for which `PROGRAM CHECK...` (default: --version) exits 0. The check
# runs in an empty folder of the build, with a time limit, so that nothing
# in the source or build tree takes part in it (a folder named like a
# Python module, say). The part is ${quvin_part}, which bindings/CMakeLists.txt
# sets for each binding ("QUVIN_BINDINGS=python").
#
#   quvin_require_file(VAR NAME PACKAGE PATHS folder...)
#
# the same for a file that must exist (find_file in those folders only).
include_guard(GLOBAL)

# The check of one candidate: STATUS_VAR gets the exit status, OUTPUT_VAR
# what it printed.
function(quvin_tool_check candidate status_var output_var)
  set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/quvin-tool-probe)
  file(REMOVE_RECURSE ${probe_dir})
  file(MAKE_DIRECTORY ${probe_dir})
  execute_process(COMMAND ${candidate} ${quvin_tool_check_args}
                  WORKING_DIRECTORY ${probe_dir} TIMEOUT 60
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(STRIP "${output}" output)
  set(${status_var} "${status}" PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

function(quvin_tool_validator result candidate)
  quvin_tool_check(${candidate} status output)
  if(NOT status STREQUAL "0")
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(quvin_require_program var program package)
  cmake_parse_arguments(PARSE_ARGV 3 tool "" "" "CHECK")
  set(quvin_tool_check_args --version)
  if(tool_CHECK)
    set(quvin_tool_check_args ${tool_CHECK})
  endif()
  string(REPLACE ";" " " shown_check "${quvin_tool_check_args}")
  set(part "${quvin_part}")
  if(NOT part)
    set(part "this build")
  endif()
  # A path given or cached is checked again: the tool may have changed.
  if(${var})
    quvin_tool_check(${${var}} status output)
    if(NOT status STREQUAL "0")
      message(FATAL_ERROR "${part} needs ${program}: ${var}=${${var}} does not work "
                          "(`${program} ${shown_check}` gave ${status}: ${output}). "
                          "Debian: ${package}")
    endif()
    return()
  endif()
  find_program(${var} NAMES ${program} VALIDATOR quvin_tool_validator
               DOC "${program} for ${part} (Debian: ${package})")
  if(${var})
    return()
  endif()
  find_program(any_${var} NAMES ${program} NO_CACHE)
  if(any_${var})
    quvin_tool_check(${any_${var}} status output)
    message(FATAL_ERROR "${part} needs ${program}, and ${any_${var}} does not work "
                        "(`${program} ${shown_check}` gave ${status}: ${output}); "
                        "install Debian's ${package}, or give ${var}=<path> of one that works")
  endif()
  message(FATAL_ERROR "${part} needs ${program}, which is not on the PATH; install Debian's "
                      "${package}, or give ${var}=<path>")
endfunction()

function(quvin_require_file var name package)
  cmake_parse_arguments(PARSE_ARGV 3 file "" "" "PATHS")
  find_file(${var} ${name} PATHS ${file_PATHS} NO_DEFAULT_PATH)
  if(NOT ${var})
    set(part "${quvin_part}")
    if(NOT part)
      set(part "this build")
    endif()
    message(FATAL_ERROR "${part} needs ${name}, which is not in ${file_PATHS}; install "
                        "Debian's ${package}, or give ${var}=<path>")
  endif()
endfunction()
