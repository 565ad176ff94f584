# SPDX-License-Identifier: MIT
# cmake -DPYTHON=<python3> -DVENV=<folder> -DWHEEL=<file or glob> -P install_wheel.cmake
# Makes a fresh venv in VENV and installs WHEEL (the one file it matches)
# into it with pip, from no index: the wheel must install as it stands,
# with nothing fetched.
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/scripts/label_check.cmake)

file(GLOB wheels "${WHEEL}")
list(LENGTH wheels count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${WHEEL}: ${count} wheels, not 1: ${wheels}")
endif()
file(REMOVE_RECURSE "${VENV}")
run_checked("${PYTHON}" -m venv "${VENV}")
run_checked("${VENV}/bin/python" -m pip install --no-index --disable-pip-version-check
            --no-cache-dir "${wheels}")
