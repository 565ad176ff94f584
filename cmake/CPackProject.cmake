# SPDX-License-Identifier: MIT
# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

# A Debian package installs under /usr. A build folder configured for
# another prefix has its library folder chosen for that prefix (lib, not the
# multiarch folder), and would give a package that puts it in the wrong place.
if(NOT CPACK_QUVIN_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The Debian package is made from a build folder configured with "
                      "-DCMAKE_INSTALL_PREFIX=/usr (this one has ${CPACK_QUVIN_INSTALL_PREFIX})")
endif()

# Depends: the packages of the libraries that the built library and command
# link, with the versions their symbols need, as dpkg-shlibdeps gives them.
#
# quvin.so, which the command links, is this package's own, and must not
# make the package depend on itself, nor on whatever quvin package the build
# machine has installed. dpkg-shlibdeps finds quvin.so in the build folder
# first (the command's run path there), and then in the system's library
# folder too when the package is installed; for a library that no installed
# package holds, it reads the symbols files of the packages being built,
# debian/*/DEBIAN/symbols in its working folder. With this package's own
# symbols file there, the build folder's quvin.so is answered from it and the
# installed package's symbols file is never read; -xquvin then leaves out the
# dependency on quvin that it names. Every other library must have its
# package's dependency information: a library that comes from no package
# stops cpack rather than giving a package without its dependency.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps is needed for the package's dependencies (Debian: dpkg-dev)")
endif()
foreach(binary IN LISTS CPACK_QUVIN_BINARIES)
  if(NOT EXISTS "${binary}")
    message(FATAL_ERROR "${binary} is not built: build the project before running cpack")
  endif()
endforeach()
get_filename_component(work "${CPACK_PACKAGE_DIRECTORY}/_shlibdeps" ABSOLUTE)
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control" "")
file(COPY "${CPACK_QUVIN_SYMBOLS_FILE}" DESTINATION "${work}/debian/${CPACK_PACKAGE_NAME}/DEBIAN")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
                        ${DPKG_SHLIBDEPS} -x${CPACK_PACKAGE_NAME} -O ${CPACK_QUVIN_BINARIES}
                WORKING_DIRECTORY "${work}"
                OUTPUT_VARIABLE shlibdeps ERROR_VARIABLE shlibdeps_errors
                RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR NOT shlibdeps MATCHES "^shlibs:Depends=(.+)$")
  message(FATAL_ERROR "dpkg-shlibdeps failed (${status}): ${shlibdeps_errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
