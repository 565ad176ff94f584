# SPDX-License-Identifier: MIT
# cmake -DCOMPOSER=<composer> -DPHP=<php> -DWORK_DIR=<folder> -DPACKAGE=<bindings/php>
#       -P composer_install.cmake
# Validates PACKAGE's composer.json, then makes a project in WORK_DIR that
# requires quvin/quvin from PACKAGE (a path repository, copied, with no other
# repository) and installs it, so that WORK_DIR/vendor/autoload.php loads
# the package through its PSR-4 autoloading.
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/scripts/label_check.cmake)

set(ENV{COMPOSER_HOME} "${WORK_DIR}/.composer")
set(ENV{COMPOSER_NO_INTERACTION} 1)
set(ENV{COMPOSER_ALLOW_SUPERUSER} 1)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
run_checked("${PHP}" "${COMPOSER}" validate --strict --no-check-publish "${PACKAGE}/composer.json")
file(WRITE "${WORK_DIR}/composer.json" "{
    \"name\": \"quvin/consumer\",
    \"repositories\": [
        {\"packagist.org\": false},
        {\"type\": \"path\", \"url\": \"${PACKAGE}\", \"options\": {\"symlink\": false, \"versions\": {\"quvin/quvin\": \"${VERSION}\"}}}
    ],
    \"require\": {\"quvin/quvin\": \"*\"}
}
")
run_checked("${PHP}" "${COMPOSER}" install --no-progress --working-dir "${WORK_DIR}")
if(NOT EXISTS "${WORK_DIR}/vendor/quvin/quvin/src/Barcode.php")
  message(FATAL_ERROR "composer install left no vendor/quvin/quvin/src/Barcode.php")
endif()
