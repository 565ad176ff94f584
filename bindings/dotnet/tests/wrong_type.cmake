# SPDX-License-Identifier: MIT
# cmake -DMCS=<mcs> -DSOURCE=<Quvin.cs> -DWORK_DIR=<folder> -P wrong_type.cmake
# A number as the data, or as the path, does not compile: the compiler
# refuses the argument (CS1503), so no such call reaches the library.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
foreach(call "Ean128(12345, \"x.bmp\")" "Ean128(\"95990913234012345678901234560112310012500\", 7)")
  file(WRITE "${WORK_DIR}/Call.cs" "static class Call { static void Main() { Quvin.Barcode.${call}; } }\n")
  execute_process(COMMAND "${MCS}" -out:${WORK_DIR}/Call.exe "${SOURCE}" "${WORK_DIR}/Call.cs"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(status EQUAL 0 OR NOT out MATCHES "error CS1503")
    message(FATAL_ERROR "Quvin.Barcode.${call} was not refused as a wrong type (${status}):\n${out}")
  endif()
endforeach()
message(STATUS "a number as the data or the path does not compile")
