# cmake -DSTEP=<step> -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCLI=...
#       -DBINDIR=bin -DLIBDIR=lib -DINCLUDEDIR=include [-DCONFIG=...] [-DGENERATOR=... -DMAKE_PROGRAM=... -DC_COMPILER=...] -P install_test.cmake
# The installed tree as a user gets it, one step a test:
#   install    cmake --install into WORK_DIR/prefix (emptied first); the
#              installed quvin command runs and writes the example.
#   cmake      the examples project, configured with find_package(quvin)
#              against the prefix, builds; its render_label writes the example.
#   pkgconfig  examples/Makefile builds render_label with pkg-config; it runs
#              with LD_LIBRARY_PATH set to pkg-config's libdir.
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
  foreach(installed ${INCLUDEDIR}/quvin.h ${LIBDIR}/cmake/quvin/quvinConfig.cmake
                    ${LIBDIR}/cmake/quvin/quvinConfigVersion.cmake ${LIBDIR}/pkgconfig/quvin.pc)
    if(NOT EXISTS "${prefix}/${installed}")
      message(FATAL_ERROR "not installed: ${installed}")
    endif()
  endforeach()
  # The command runs from the prefix with nothing set: it finds quvin.so by
  # its run path.
  run_checked("${prefix}/${BINDIR}/quvin" ${EXAMPLE_DATA} "${WORK_DIR}/installed-command.bmp")
  check_label("${WORK_DIR}/installed-command.bmp" "${reference}")

elseif(STEP STREQUAL "cmake")
  set(build "${WORK_DIR}/cmake-consumer")
  file(REMOVE_RECURSE "${build}")
  run_checked("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/examples" -B "${build}"
              -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
              "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_PREFIX_PATH=${prefix}")
  run_checked("${CMAKE_COMMAND}" --build "${build}")
  # CMake gives the consumer a run path to the imported library.
  run_checked("${build}/render_label" "${build}/label.bmp")
  check_label("${build}/label.bmp" "${reference}")

elseif(STEP STREQUAL "pkgconfig")
  find_program(pkg_config pkg-config)
  find_program(make make)
  if(NOT pkg_config OR NOT make)
    if("$ENV{CI}" STREQUAL "true")
      message(FATAL_ERROR "pkg-config and make are needed (Debian: pkg-config, make)")
    endif()
    message("SKIPPED: pkg-config or make not found (Debian: pkg-config, make)")
    return()
  endif()
  set(build "${WORK_DIR}/pkgconfig-consumer")
  file(REMOVE_RECURSE "${build}")
  file(MAKE_DIRECTORY "${build}")
  set(search_path "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig")
  run_checked("${CMAKE_COMMAND}" -E env "${search_path}"
              "${make}" -C "${build}" -f "${SOURCE_DIR}/examples/Makefile"
              "CC=${C_COMPILER}" "PKG_CONFIG=${pkg_config}" render_label)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "${search_path}"
                          "${pkg_config}" --variable=libdir quvin
                  OUTPUT_VARIABLE libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
  run_checked("${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${libdir}"
              "${build}/render_label" "${build}/label.bmp")
  check_label("${build}/label.bmp" "${reference}")

else()
  message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
