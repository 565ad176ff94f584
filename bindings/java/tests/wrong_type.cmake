# SPDX-License-Identifier: MIT
# cmake -DJAVAC=<javac> -DCLASS_PATH=<jna.jar:quvin.jar> -DWORK_DIR=<folder>
#       -P wrong_type.cmake
# A number as the data, or as the path, does not compile: javac refuses the
# argument, so no such call reaches the library.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
foreach(call "ean128(12345, \"x.bmp\")" "ean128(\"95990913234012345678901234560112310012500\", 7)")
  file(WRITE "${WORK_DIR}/Call.java"
       "class Call { public static void main(String[] a) throws Exception { quvin.Quvin.${call}; } }\n")
  execute_process(COMMAND "${JAVAC}" -cp "${CLASS_PATH}" -d "${WORK_DIR}" "${WORK_DIR}/Call.java"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(status EQUAL 0 OR NOT out MATCHES "incompatible types|no suitable method found")
    message(FATAL_ERROR "quvin.Quvin.${call} was not refused as a wrong type (${status}):\n${out}")
  endif()
endforeach()
message(STATUS "a number as the data or the path does not compile")
