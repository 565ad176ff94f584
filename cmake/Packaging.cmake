# SPDX-License-Identifier: MIT
# Packages made by cpack from a build folder:
#
#   Linux (configured with -DCMAKE_INSTALL_PREFIX=/usr)   quvin_<version>_<arch>.deb
#     what cmake --install puts under /usr (the library and libquvin.so in
#     the multiarch library folder, quvin.h, the CMake package, quvin.pc, the
#     command), with the manual page quvin.1 and the copyright, changelog (kept
#     by hand in packaging/debian/changelog) and README files under
#     share/doc/quvin
#   MinGW-w64, 64-bit / 32-bit          quvin-<version>-win64.zip / -win32.zip
#     one folder: quvin.dll, libquvin.dll.a (MinGW), quvin.lib (MSVC),
#     quvin.def, quvin.h, quvin.hpp, quvin.exe, README.txt and LICENSE.txt,
#     and every binding's Windows part beside the DLL: quvin.bas (VBA, VB6),
#     quvin.pas (Delphi, Free Pascal), Quvin.cs (C#; the assembly needs the
#     .NET compiler, which this build does not use) and php/, the Composer
#     package (composer.json, README.md, src/)
#
# The version is the project's; the date of the release is that of the first
# entry of CHANGELOG.md.

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
# Set by cmake/ForeignLibraries.cmake for the library it builds for another
# build's packages: no Windows zip is made of that build.
option(QUVIN_FOR_PACKAGES "This build makes the library for another build's packages" OFF)
mark_as_advanced(QUVIN_FOR_PACKAGES)
set(staged ${PROJECT_BINARY_DIR}/packaging)

# "## 1.1.0 (2026-12-25)": the first entry of the changelog.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_heading REGEX "^## " LIMIT_COUNT 1)
if(release_heading MATCHES "^## ([0-9.]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
  set(QUVIN_RELEASE_DATE ${CMAKE_MATCH_2})
else()
  message(WARNING "CHANGELOG.md: no first entry of the form '## VERSION (YYYY-MM-DD)'")
  set(QUVIN_RELEASE_DATE "")
endif()

# The licence, without its title and copyright line.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${license}")
set(QUVIN_COPYRIGHT ${CMAKE_MATCH_1})
string(REGEX REPLACE "^.*\nCopyright [^\n]*\n\n" "" license_terms "${license}")

set(CPACK_PACKAGE_NAME quvin)
set(CPACK_PACKAGE_VENDOR "the quvin developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GS1-128 bar codes as 1-bit BMP files")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  # ---- The Windows zip: everything in one folder ----
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(bits 64)
  else()
    set(bits 32)
  endif()
  set(QUVIN_WINDOWS ${bits}-bit)
  # Windows programs read these with CR LF line ends.
  configure_file(${packaging}/windows/README.txt ${staged}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${packaging}/windows/quvin.bas ${staged}/quvin.bas @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${staged}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

  # quvin.lib, the import library for MSVC's link and lld-link, made by
  # llvm-dlltool from the export list. On 32-bit Windows -k gives the name an
  # MSVC __stdcall caller links to, _EAN128@20, the import name type
  # "undecorate": the program then loads the DLL's plain EAN128.
  find_program(QUVIN_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
  if(QUVIN_LLVM_DLLTOOL)
    if(bits EQUAL 64)
      set(dlltool_options -m i386:x86-64)
    else()
      set(dlltool_options -m i386 -k)
    endif()
    add_custom_command(OUTPUT ${staged}/quvin.lib
                       COMMAND ${QUVIN_LLVM_DLLTOOL} ${dlltool_options} -d ${def_file}
                               -l ${staged}/quvin.lib
                       DEPENDS ${def_file} VERBATIM)
    add_custom_target(quvin_msvc_import_library ALL DEPENDS ${staged}/quvin.lib)
    set(msvc_import_library ${staged}/quvin.lib)
  elseif(QUVIN_FOR_PACKAGES)
    # The library alone, for another build's packages: no zip is made.
  elseif("$ENV{CI}" STREQUAL "true")
    message(SEND_ERROR "llvm-dlltool is needed for the zip's quvin.lib (Debian: llvm)")
  else()
    message(WARNING "llvm-dlltool not found (Debian: llvm): the zip will hold no quvin.lib")
  endif()

  # A component of its own, so that cmake --install keeps its bin/, lib/ and
  # include/ layout.
  set(zip COMPONENT windows_zip EXCLUDE_FROM_ALL)
  install(TARGETS quvin RUNTIME DESTINATION . ${zip} ARCHIVE DESTINATION . ${zip})
  install(TARGETS quvin-cli RUNTIME DESTINATION . ${zip})
  install(FILES ${def_file} DESTINATION . RENAME quvin.def ${zip})
  install(FILES include/quvin.h include/quvin.hpp
                ${msvc_import_library} ${staged}/quvin.bas ${staged}/README.txt ${staged}/LICENSE.txt
                bindings/pascal/quvin.pas bindings/dotnet/Quvin.cs
          DESTINATION . ${zip})
  install(FILES bindings/php/composer.json bindings/php/README.md DESTINATION php ${zip})
  install(DIRECTORY bindings/php/src/ DESTINATION php/src ${zip} FILES_MATCHING PATTERN "*.php")

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quvin-${PROJECT_VERSION}-win${bits})
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};quvin;windows_zip;/")
else()
  # ---- Unix: the manual page and the package's documents ----
  find_program(GZIP gzip REQUIRED)
  function(quvin_gzip in out)
    execute_process(COMMAND ${GZIP} -9 -n -c ${in} OUTPUT_FILE ${out} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip ${in} failed")
    endif()
  endfunction()

  configure_file(${packaging}/quvin.1.in ${staged}/quvin.1 @ONLY)
  quvin_gzip(${staged}/quvin.1 ${staged}/quvin.1.gz)
  install(FILES ${staged}/quvin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The copyright file in the machine-readable Debian format; the licence
  # text indented by one space, an empty line written " .".
  string(REGEX REPLACE "\n+$" "" terms "${license_terms}")
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  set(QUVIN_LICENSE_TEXT " ${terms}")
  configure_file(${packaging}/copyright.in ${staged}/copyright @ONLY)

  set(QUVIN_PACKAGE_CONTACT "the quvin developers <quvin@users.noreply.invalid>"
      CACHE STRING "Maintainer of the Debian package: Name <address>")
  # The Debian changelog is kept by hand beside the package's other files;
  # the version test holds its first entry to the project's version and to
  # the date of CHANGELOG.md's first entry.
  quvin_gzip(${packaging}/debian/changelog ${staged}/changelog.gz)
  # The README as it is, compressed like every document over 4 kB in a
  # Debian package's documentation folder.
  quvin_gzip(${PROJECT_SOURCE_DIR}/README.md ${staged}/README.md.gz)
  # Made when configuring, like changelog.gz: a change to either configures again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
               ${packaging}/debian/changelog)
  install(FILES ${staged}/copyright ${staged}/changelog.gz ${staged}/README.md.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # ---- The Debian package ----
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUVIN_PACKAGE_CONTACT})
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  # The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "quvin.so exports one C function, EAN128, that billing and label programs
call to write the GS1-128 bar code of (91), 41 data digits and a check digit,
with its human-readable legend, as a 1-bit BMP file. Its result code tells
exactly what went wrong.
This package has the library, its header, pkg-config and CMake files, and
the quvin command.")

  # The library's SONAME is quvin.so, without a version, which the shlibs
  # format cannot name; a symbols file names it whole, so that dpkg-shlibdeps
  # gives packages built against it a dependency on this one. The trigger has
  # ldconfig run once after the library is installed or removed.
  configure_file(${packaging}/debian/symbols ${staged}/debian/symbols COPYONLY)
  configure_file(${packaging}/debian/triggers ${staged}/debian/triggers COPYONLY)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${staged}/debian/symbols ${staged}/debian/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

  # Depends is worked out by cmake/CPackProject.cmake from what the built
  # library and command link, with dpkg-shlibdeps. (CPack's own way of doing
  # that also adds maintainer scripts that call ldconfig, which the trigger
  # replaces.)
  set(CPACK_QUVIN_BINARIES ${PROJECT_BINARY_DIR}/quvin.so ${PROJECT_BINARY_DIR}/quvin)
  set(CPACK_QUVIN_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_QUVIN_SYMBOLS_FILE ${staged}/debian/symbols)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProject.cmake)
endif()

include(CPack)
