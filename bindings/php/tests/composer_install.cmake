# SPDX-License-Identifier: MIT
# cmake -DCOMPOSER=<composer> -DPHP=<php> -DPYTHON=<python3> -DWORK_DIR=<folder>
#       -DPACKAGE=<bindings/php> -P composer_install.cmake
# Validates PACKAGE's composer.json, then installs the package as its
# README says: WORK_DIR gets the README's composer.json, with the README's
# path/to/quvin/bindings/php made PACKAGE, and `composer install` runs there
# with the network off, so that WORK_DIR/vendor/autoload.php loads the
# package through its PSR-4 autoloading.
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/scripts/label_check.cmake)

set(ENV{COMPOSER_HOME} "${WORK_DIR}/.composer")
set(ENV{COMPOSER_NO_INTERACTION} 1)
set(ENV{COMPOSER_ALLOW_SUPERUSER} 1)
set(ENV{COMPOSER_DISABLE_NETWORK} 1)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
run_checked("${PHP}" "${COMPOSER}" validate --strict --no-check-publish "${PACKAGE}/composer.json")
run_checked("${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/../../../tests/scripts/readme_programs.py" extract
            "${PACKAGE}/README.md" json "${WORK_DIR}/composer.json")
file(READ "${WORK_DIR}/composer.json" project)
string(REPLACE "path/to/quvin/bindings/php" "${PACKAGE}" project "${project}")
file(WRITE "${WORK_DIR}/composer.json" "${project}")
run_checked("${PHP}" "${COMPOSER}" install --no-progress --working-dir "${WORK_DIR}")
if(NOT EXISTS "${WORK_DIR}/vendor/quvin/quvin/src/Barcode.php")
  message(FATAL_ERROR "composer install left no vendor/quvin/quvin/src/Barcode.php")
endif()
