# SPDX-License-Identifier: MIT
# cmake -DNPM=<npm> -DSOURCE=<folder with package.json> -DWORK_DIR=<folder> -P npm_ci.cmake
# Installs the packages that SOURCE/package-lock.json pins into
# WORK_DIR/node_modules with npm ci, leaving the source tree as it is.
# Install scripts are not run: the packages used bring what they need built.
# Where npm ci fails (no registry to reach) the test says SKIPPED; under
# CI=true it fails instead.
include(${CMAKE_CURRENT_LIST_DIR}/label_check.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${SOURCE}/package.json" "${SOURCE}/package-lock.json" DESTINATION "${WORK_DIR}")
execute_process(COMMAND "${NPM}" ci --ignore-scripts --no-audit --no-fund
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  skip_test("npm ci failed (${status}) in ${WORK_DIR}: the Node.js example is not tested")
endif()
