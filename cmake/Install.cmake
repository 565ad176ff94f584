# SPDX-License-Identifier: MIT
# cmake --install: the library, its header, the quvin command, a CMake
# package (find_package(quvin) -> quvin::quvin) and quvin.pc for pkg-config.
#
#   <prefix>/lib/quvin.so                       (Windows: bin/quvin.dll, lib/libquvin.dll.a)
#   <prefix>/lib/libquvin.so -> quvin.so        (not on Windows)
#   <prefix>/include/quvin.h, quvin.hpp (C++17)
#   <prefix>/bin/quvin
#   <prefix>/lib/cmake/quvin/quvinConfig.cmake  (+ version file, imported targets)
#   <prefix>/lib/pkgconfig/quvin.pc
include(CMakePackageConfigHelpers)

set(QUVIN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/quvin)

install(TARGETS quvin EXPORT quvinTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS quvin-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The library file and its SONAME are quvin.so, without the "lib" prefix that
# ldconfig (it indexes lib*.so* only), -lquvin and the lookup by plain name of
# Mono's DllImport, JNA and Free Pascal take for granted. A link libquvin.so
# -> quvin.so, beside it in the build folder and in the install, gives it
# that name too; whatever is linked through it still records quvin.so.
if(NOT WIN32 AND NOT APPLE)
  add_custom_command(TARGET quvin POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE_NAME:quvin>
            $<TARGET_FILE_DIR:quvin>/libquvin.so
    VERBATIM)
  install(FILES $<TARGET_FILE_DIR:quvin>/libquvin.so DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
install(FILES include/quvin.h include/quvin.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT quvinTargets NAMESPACE quvin:: DESTINATION ${QUVIN_CMAKE_DIR})
configure_package_config_file(cmake/templates/quvinConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/quvinConfig.cmake
  INSTALL_DESTINATION ${QUVIN_CMAKE_DIR})
# 1.x callers keep working with any later 1.y.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/quvinConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quvinConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/quvinConfigVersion.cmake
        DESTINATION ${QUVIN_CMAKE_DIR})

# quvin.pc names its directories from where it lies (${pcfiledir}), so it
# stays right under any --prefix or DESTDIR and when the tree is moved.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(QUVIN_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(QUVIN_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
endif()
# -lquvin: libquvin.so, the link to quvin.so; with MinGW the import library
# libquvin.dll.a.
set(QUVIN_PC_LIBS "-L\${libdir} -lquvin")
configure_file(cmake/templates/quvin.pc.in ${CMAKE_CURRENT_BINARY_DIR}/quvin.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quvin.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
