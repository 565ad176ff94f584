# SPDX-License-Identifier: MIT
# cmake -DSOURCE_DIR=<source folder> -DVERSION=<project version> -P cmake/checks/version.cmake
# The version is stated once, by QUVIN_VERSION_MAJOR, _MINOR and _PATCH in
# include/quvin.h, which the CMake project reads (VERSION, its version, must
# be the header's). QUVIN_VERSION_STRING is made from the three. The first
# entry of CHANGELOG.md must be "## VERSION (YYYY-MM-DD)", and the first
# entry of packaging/debian/changelog that version of that date; the
# README's package names and --version line say that version.
cmake_minimum_required(VERSION 3.16)
if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "the project version '${VERSION}' is not MAJOR.MINOR.PATCH")
endif()
set(expected_MAJOR ${CMAKE_MATCH_1})
set(expected_MINOR ${CMAKE_MATCH_2})
set(expected_PATCH ${CMAKE_MATCH_3})

file(READ "${SOURCE_DIR}/include/quvin.h" header)
set(wrong "")
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCHALL "\n#[ \t]*define[ \t]+QUVIN_VERSION_${part}[ \t][^\n]*" lines "${header}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    string(APPEND wrong "\n  quvin.h defines QUVIN_VERSION_${part} ${count} times, not once")
  elseif(NOT lines MATCHES "QUVIN_VERSION_${part}[ \t]+${expected_${part}}[ \t]*$")
    string(STRIP "${lines}" line)
    string(APPEND wrong "\n  quvin.h has '${line}', not ${expected_${part}}")
  endif()
endforeach()
if(NOT header MATCHES "\n#[ \t]*define[ \t]+QUVIN_VERSION_STRING[ \t\\\n]+QUVIN_VERSION_EXPAND_\\(QUVIN_VERSION_MAJOR\\.QUVIN_VERSION_MINOR\\.QUVIN_VERSION_PATCH\\)")
  string(APPEND wrong "\n  quvin.h does not make QUVIN_VERSION_STRING from QUVIN_VERSION_MAJOR, _MINOR and _PATCH")
endif()
if(header MATCHES "#[ \t]*include[ \t]*\"")
  string(APPEND wrong "\n  quvin.h includes a header of its own; it must stand alone")
endif()

file(STRINGS "${SOURCE_DIR}/CHANGELOG.md" heading REGEX "^## " LIMIT_COUNT 1)
if(NOT heading MATCHES "^## ${expected_MAJOR}\\.${expected_MINOR}\\.${expected_PATCH} \\([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\\)$")
  string(APPEND wrong "\n  CHANGELOG.md: the first entry is '${heading}', not '## ${VERSION} (YYYY-MM-DD)'")
endif()

# The Debian changelog, kept by hand: its first entry is this version, of
# the date of CHANGELOG.md's first entry (at any hour: a second release on
# one day needs a later time than the first for lintian).
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(heading MATCHES "\\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
  math(EXPR month_index "${CMAKE_MATCH_2} - 1")
  list(GET months ${month_index} month)
  math(EXPR day "${CMAKE_MATCH_3}")
  set(release_date "${day} ${month} ${CMAKE_MATCH_1}")
endif()
file(STRINGS "${SOURCE_DIR}/packaging/debian/changelog" debian_heading REGEX "^quvin " LIMIT_COUNT 1)
file(STRINGS "${SOURCE_DIR}/packaging/debian/changelog" debian_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT debian_heading MATCHES "^quvin \\(${VERSION}\\) ")
  string(APPEND wrong "\n  packaging/debian/changelog: the first entry is '${debian_heading}', not version ${VERSION}")
endif()
if(NOT debian_trailer MATCHES ", 0?${release_date} [0-2][0-9]:[0-5][0-9]:[0-5][0-9] \\+0000$")
  string(APPEND wrong "\n  packaging/debian/changelog: the first entry's date '${debian_trailer}' is not ${release_date}, CHANGELOG.md's")
endif()

# The README names the packages and the command's --version by version.
file(READ "${SOURCE_DIR}/README.md" readme)
string(REGEX MATCHALL "quvin[ _-][0-9]+\\.[0-9]+\\.[0-9]+" named "${readme}")
foreach(name IN LISTS named)
  if(NOT name MATCHES "${VERSION}$")
    string(APPEND wrong "\n  README.md names '${name}', not version ${VERSION}")
  endif()
endforeach()

# The bindings used from their source files with no build state it too: the
# PHP package as Barcode::VERSION, the Pascal unit as QuvinVersion.
string(REPLACE "." "\\." version_pattern "${VERSION}")
file(STRINGS "${SOURCE_DIR}/bindings/php/src/Barcode.php" php_version REGEX "const VERSION = ")
if(NOT php_version MATCHES "public const VERSION = '${version_pattern}'")
  string(APPEND wrong "\n  bindings/php/src/Barcode.php: '${php_version}', not VERSION = '${VERSION}'")
endif()
file(STRINGS "${SOURCE_DIR}/bindings/pascal/quvin.pas" pascal_version REGEX "^  QuvinVersion = ")
if(NOT pascal_version MATCHES "^  QuvinVersion = '${version_pattern}'")
  string(APPEND wrong "\n  bindings/pascal/quvin.pas: '${pascal_version}', not QuvinVersion = '${VERSION}'")
endif()

if(wrong)
  message(FATAL_ERROR "the project version is ${VERSION}:${wrong}")
endif()
message("quvin.h, CHANGELOG.md, the Debian changelog, the README, the PHP package and the Pascal unit state version ${VERSION}")
