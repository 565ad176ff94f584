# SPDX-License-Identifier: MIT
# cmake -DNPM=<npm> -DWORK_DIR=<folder> -DPACKAGE=<quvin-x.y.z.tgz> -P npm_install.cmake
# Installs PACKAGE with `npm install` into a fresh project in WORK_DIR, as a
# user installs it (koffi, its dependency, comes from the registry). Where
# npm fails the test says SKIPPED; under CI=true it fails instead.
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/scripts/label_check.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/package.json" "{ \"name\": \"quvin-consumer\", \"private\": true }\n")
execute_process(COMMAND "${NPM}" install --no-audit --no-fund "${PACKAGE}"
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  skip_test("npm install ${PACKAGE} failed (${status}) in ${WORK_DIR}")
endif()
if(NOT EXISTS "${WORK_DIR}/node_modules/quvin/prebuilds/linux-x64/quvin.so")
  message(FATAL_ERROR "npm install ${PACKAGE} left no node_modules/quvin/prebuilds/linux-x64/quvin.so")
endif()
