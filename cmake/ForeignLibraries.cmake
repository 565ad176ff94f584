# SPDX-License-Identifier: MIT
# The library built for the other platforms that the bindings' packages
# carry, each with its cross toolchain, as a build of this source tree of its
# own (the library target alone):
#
#   platform     toolchain (Debian package)              file
#   win-x64      mingw-w64-x86_64 (g++-mingw-w64-x86-64)  quvin.dll, 64-bit
#   win-x86      mingw-w64-i686 (g++-mingw-w64-i686)      quvin.dll, 32-bit
#   linux-arm64  aarch64-linux-gnu (g++-aarch64-linux-gnu) quvin.so, 64-bit ARM
#
# linux-x64 is this build's own quvin target.
#
#   quvin_foreign_library(PLATFORM FILE_VAR TARGET_VAR)
#
# sets FILE_VAR to the library's path and TARGET_VAR to the target that
# builds it, or both to "" where the platform's compiler is missing. A
# package target lists TARGET_VAR among its DEPENDS and copies FILE_VAR.
# QUVIN_FOREIGN_PLATFORMS lists the platforms there are (the global
# property quvin_foreign_platforms_found the ones found), so that a package
# test can tell a package with a platform left out from a complete one.
include_guard(GLOBAL)
include(ExternalProject)

set(QUVIN_FOREIGN_PLATFORMS win-x64 win-x86 linux-arm64)

function(quvin_foreign_library platform file_var target_var)
  if(platform STREQUAL "win-x64")
    set(toolchain mingw-w64-x86_64)
    set(compiler x86_64-w64-mingw32-g++)
    set(package g++-mingw-w64-x86-64)
    set(file quvin.dll)
  elseif(platform STREQUAL "win-x86")
    set(toolchain mingw-w64-i686)
    set(compiler i686-w64-mingw32-g++)
    set(package g++-mingw-w64-i686)
    set(file quvin.dll)
  elseif(platform STREQUAL "linux-arm64")
    set(toolchain aarch64-linux-gnu)
    set(compiler aarch64-linux-gnu-g++)
    set(package g++-aarch64-linux-gnu)
    set(file quvin.so)
  else()
    message(FATAL_ERROR "quvin_foreign_library: no platform ${platform} (${QUVIN_FOREIGN_PLATFORMS})")
  endif()

  set(target quvin_foreign_${platform})
  string(REPLACE "-" "_" target ${target})
  set(binary_dir ${PROJECT_BINARY_DIR}/foreign/${platform})
  if(NOT TARGET ${target})
    find_program(QUVIN_COMPILER_${target} ${compiler})
    if(NOT QUVIN_COMPILER_${target})
      message(STATUS "Packages: no ${platform} library (${compiler} not found; Debian: ${package})")
      set(${file_var} "" PARENT_SCOPE)
      set(${target_var} "" PARENT_SCOPE)
      return()
    endif()
    # Under make the build joins the parent's job server; elsewhere it is a
    # cmake --build of its own.
    if(CMAKE_GENERATOR MATCHES "Makefiles")
      set(build_command $(MAKE) quvin)
    else()
      set(build_command ${CMAKE_COMMAND} --build <BINARY_DIR> --target quvin)
    endif()
    ExternalProject_Add(${target}
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${binary_dir}
      CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/${toolchain}.cmake
        -DCMAKE_BUILD_TYPE=Release
        -DQUVIN_BUILD_TESTS=OFF -DQUVIN_BUILD_BENCH=OFF -DQUVIN_BUILD_FUZZ=OFF
        -DQUVIN_FOR_PACKAGES=ON
        -DQUVIN_WERROR=${QUVIN_WERROR}
      BUILD_COMMAND ${build_command}
      BUILD_BYPRODUCTS ${binary_dir}/${file}
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      EXCLUDE_FROM_ALL ON)
    set_property(GLOBAL APPEND PROPERTY quvin_foreign_platforms_found ${platform})
  endif()
  set(${file_var} ${binary_dir}/${file} PARENT_SCOPE)
  set(${target_var} ${target} PARENT_SCOPE)
endfunction()
