# SPDX-License-Identifier: MIT
# cmake -DPYTHON=<python3> -DVENV=<folder> -DWHEEL=<file> -P install_wheel.cmake
# Makes a fresh venv in VENV and installs WHEEL into it with pip, from no
# index: the wheel must install as it stands, with nothing fetched.
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/scripts/label_check.cmake)

file(REMOVE_RECURSE "${VENV}")
run_checked("${PYTHON}" -m venv "${VENV}")
run_checked("${VENV}/bin/python" -m pip install --no-index --disable-pip-version-check
            --no-cache-dir "${WHEEL}")
