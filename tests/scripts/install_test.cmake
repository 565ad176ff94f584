# SPDX-License-Identifier: MIT
# cmake -DSTEP=<step> -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCLI=...
#       -DBINDIR=bin -DLIBDIR=lib -DINCLUDEDIR=include [-DCONFIG=...] [-DGENERATOR=... -DMAKE_PROGRAM=... -DC_COMPILER=... -DCXX_COMPILER=...]
#       [-DREADELF=...] -P install_test.cmake
# The installed tree as a user gets it, one step a test:
#   install    cmake --install into WORK_DIR/prefix (emptied first); the
#              installed quvin command runs and writes the example.
#   cmake      the examples project, configured with find_package(quvin)
#              against the prefix, builds; its render_label (C) and
#              write_label (C++, quvin.hpp) write the example.
#   pkgconfig  examples/Makefile builds render_label and write_label with
#              pkg-config (-lquvin);
#              the program records quvin.so as needed, and runs with
#              LD_LIBRARY_PATH set to pkg-config's libdir.
#   ldconfig   ldconfig, given a cache and a configuration of its own that
#              name the prefix's library folder, caches quvin.so there (it
#              indexes lib*.so* only: libquvin.so brings it in). Where a
#              private mount namespace can be had (unshare -m, as root), with
#              that cache in place of the system's, a C program linked with
#              -lquvin and no run path starts and Python's ctypes loads
#              "quvin.so" by name; each writes the example.
# Each file written must equal what the build's own quvin command writes.
include(${CMAKE_CURRENT_LIST_DIR}/label_check.cmake)

set(prefix "${WORK_DIR}/prefix")
set(reference "${WORK_DIR}/reference.bmp")

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(MAKE_DIRECTORY "${WORK_DIR}")
  if(CONFIG)
    set(config_option --config "${CONFIG}")
  endif()
  run_checked("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${config_option})
  make_reference("${CLI}" "${reference}")
  foreach(installed ${LIBDIR}/quvin.so ${LIBDIR}/libquvin.so ${INCLUDEDIR}/quvin.h ${INCLUDEDIR}/quvin.hpp
                    ${LIBDIR}/cmake/quvin/quvinConfig.cmake
                    ${LIBDIR}/cmake/quvin/quvinConfigVersion.cmake ${LIBDIR}/pkgconfig/quvin.pc)
    if(NOT EXISTS "${prefix}/${installed}")
      message(FATAL_ERROR "not installed: ${installed}")
    endif()
  endforeach()
  file(READ_SYMLINK "${prefix}/${LIBDIR}/libquvin.so" link_target)
  if(NOT link_target STREQUAL "quvin.so")
    message(FATAL_ERROR "${LIBDIR}/libquvin.so must be a link to quvin.so; it is '${link_target}'")
  endif()
  # The command runs from the prefix with nothing set: it finds quvin.so by
  # its run path.
  run_checked("${prefix}/${BINDIR}/quvin" ${EXAMPLE_DATA} "${WORK_DIR}/installed-command.bmp")
  check_label("${WORK_DIR}/installed-command.bmp" "${reference}")

elseif(STEP STREQUAL "cmake")
  set(build "${WORK_DIR}/cmake-consumer")
  file(REMOVE_RECURSE "${build}")
  run_checked("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/examples" -B "${build}"
              -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
              "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
              "-DCMAKE_PREFIX_PATH=${prefix}")
  run_checked("${CMAKE_COMMAND}" --build "${build}")
  # CMake gives the consumer a run path to the imported library.
  run_checked("${build}/render_label" "${build}/label.bmp")
  check_label("${build}/label.bmp" "${reference}")
  # The C++ binding, quvin.hpp, comes with the same target.
  run_checked("${build}/write_label" "${build}/write_label.bmp")
  check_label("${build}/write_label.bmp" "${reference}")

elseif(STEP STREQUAL "pkgconfig")
  find_program(pkg_config pkg-config)
  find_program(make make)
  if(NOT pkg_config OR NOT make)
    skip_test("pkg-config and make are needed (Debian: pkg-config, make)")
  endif()
  set(build "${WORK_DIR}/pkgconfig-consumer")
  file(REMOVE_RECURSE "${build}")
  file(MAKE_DIRECTORY "${build}")
  set(search_path "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig")
  run_checked("${CMAKE_COMMAND}" -E env "${search_path}"
              "${make}" -C "${build}" -f "${SOURCE_DIR}/examples/Makefile"
              "CC=${C_COMPILER}" "CXX=${CXX_COMPILER}" "PKG_CONFIG=${pkg_config}"
              render_label write_label)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "${search_path}"
                          "${pkg_config}" --variable=libdir quvin
                  OUTPUT_VARIABLE libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "${search_path}"
                          "${pkg_config}" --libs quvin
                  OUTPUT_VARIABLE libs OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT libs MATCHES "(^| )-lquvin$")
    message(FATAL_ERROR "pkg-config --libs quvin gives '${libs}', not -lquvin")
  endif()
  # Linked through the link libquvin.so, the program needs quvin.so, the
  # library's SONAME, which is what the loader and ldconfig look for.
  execute_process(COMMAND "${READELF}" -d "${build}/render_label"
                  OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed "${dynamic}")
  if(NOT status EQUAL 0 OR NOT needed MATCHES "\\[quvin\\.so\\]")
    message(FATAL_ERROR "render_label linked with pkg-config does not record quvin.so as "
                        "needed (${READELF} -d: ${needed})")
  endif()
  run_checked("${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${libdir}"
              "${build}/render_label" "${build}/label.bmp")
  check_label("${build}/label.bmp" "${reference}")
  run_checked("${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${libdir}"
              "${build}/write_label" "${build}/write_label.bmp")
  check_label("${build}/write_label.bmp" "${reference}")

elseif(STEP STREQUAL "ldconfig")
  find_program(ldconfig ldconfig PATHS /sbin /usr/sbin)
  if(NOT ldconfig)
    skip_test("ldconfig is needed (Debian: libc-bin)")
  endif()
  set(conf "${WORK_DIR}/ld.so.conf")
  set(cache "${WORK_DIR}/ld.so.cache")
  file(WRITE "${conf}" "${prefix}/${LIBDIR}\n")
  file(REMOVE "${cache}")
  # -X: leave the links in the folders it reads alone (the system's too).
  run_checked("${ldconfig}" -X -C "${cache}" -f "${conf}")
  execute_process(COMMAND "${ldconfig}" -C "${cache}" -p
                  OUTPUT_VARIABLE listed RESULT_VARIABLE status)
  string(REGEX MATCH "[ \t]quvin\\.so [^\n]*=> ([^\n]*)" entry "${listed}")
  if(NOT status EQUAL 0 OR NOT CMAKE_MATCH_1 STREQUAL "${prefix}/${LIBDIR}/quvin.so")
    message(FATAL_ERROR "ldconfig -C ${cache} -f ${conf} does not list "
                        "${prefix}/${LIBDIR}/quvin.so; its entry for quvin.so: '${entry}'")
  endif()
  message(STATUS "ldconfig caches ${entry}")

  # The loader reads /etc/ld.so.cache: in a mount namespace of their own the
  # programs get the test's cache there, and the system's stays as it is.
  find_program(unshare unshare)
  find_program(python3 python3)
  set(namespace_run "${unshare}" -m sh -c "mount --bind \"$0\" /etc/ld.so.cache && exec \"$@\""
                    "${cache}")
  if(unshare)
    execute_process(COMMAND ${namespace_run} true RESULT_VARIABLE status ERROR_VARIABLE why)
  endif()
  if(NOT unshare OR NOT python3 OR NOT status EQUAL 0)
    skip_test("loading through the cache needs a private mount namespace (unshare -m, as root) and python3: ${unshare} ${python3} ${why}")
  endif()
  set(program "${WORK_DIR}/ldconfig-consumer")
  run_checked("${C_COMPILER}" -I "${prefix}/${INCLUDEDIR}" -o "${program}"
              "${SOURCE_DIR}/examples/render_label.c" -L "${prefix}/${LIBDIR}" -lquvin)
  file(REMOVE "${WORK_DIR}/ldconfig-c.bmp" "${WORK_DIR}/ldconfig-python.bmp")
  run_checked(${namespace_run} "${program}" "${WORK_DIR}/ldconfig-c.bmp")
  check_label("${WORK_DIR}/ldconfig-c.bmp" "${reference}")
  run_checked(${namespace_run} "${python3}" "${SOURCE_DIR}/tests/hosts/python/render_label.py" quvin.so
              "${WORK_DIR}/ldconfig-python.bmp")
  check_label("${WORK_DIR}/ldconfig-python.bmp" "${reference}")

else()
  message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
