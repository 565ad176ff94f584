# SPDX-License-Identifier: MIT
# cmake -DREASON=<what is missing> -P missing_tool.cmake
# A test whose tool is not installed: fails under CI=true, else says SKIPPED.
include(${CMAKE_CURRENT_LIST_DIR}/label_check.cmake)
skip_test("${REASON}")
