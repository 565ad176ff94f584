# SPDX-License-Identifier: MIT
# cmake -DLIBRARY=quvin.dll -DOBJDUMP=x86_64-w64-mingw32-objdump -P cmake/checks/dll_exports.cmake
# Fails unless the DLL's export table names exactly EAN128, undecorated, and
# the DLL imports from nothing but KERNEL32.dll and msvcrt.dll, which every
# Windows has. Prints both lists.
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY}
                OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]*\n" lines "${dump}")

# Names follow the "[Ordinal/Name Pointer] Table" line up to the next blank
# line, as "[   0] NAME" (binutils 2.40) or, under a heading line
# "Ordinal Hint Name", as "[   0] +base[   1]  0000 NAME" (binutils 2.44);
# imports show as "DLL Name: NAME".
set(exports "")
set(imports "")
set(in_names FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_names TRUE)
  elseif(in_names AND line MATCHES "^[ \t]*Ordinal[ \t]+Hint[ \t]+Name[ \t]*\n$")
  elseif(in_names AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (\\+base\\[ *[0-9]+\\][ \t]+[0-9a-fA-F]+[ \t]+)?([^ \t\n]+)")
    list(APPEND exports "${CMAKE_MATCH_2}")
  elseif(in_names)
    set(in_names FALSE)
  endif()
  if(line MATCHES "DLL Name: ([^ \t\n]+)")
    list(APPEND imports "${CMAKE_MATCH_1}")
  endif()
endforeach()

string(REPLACE ";" " " export_list "${exports}")
string(REPLACE ";" " " import_list "${imports}")
message(STATUS "${LIBRARY}: exports ${export_list}; imports ${import_list}")
if(NOT exports STREQUAL "EAN128")
  message(FATAL_ERROR "quvin.dll must export EAN128 alone; it exports: ${exports}")
endif()
set(others "")
foreach(name IN LISTS imports)
  string(TOUPPER "${name}" upper)
  if(NOT upper MATCHES "^(KERNEL32|MSVCRT)\\.DLL$")
    list(APPEND others "${name}")
  endif()
endforeach()
if(others)
  message(FATAL_ERROR "quvin.dll must import system DLLs only; it also imports: ${others}")
endif()
