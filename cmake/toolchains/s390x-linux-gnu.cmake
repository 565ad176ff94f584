# SPDX-License-Identifier: MIT
# 64-bit IBM Z Linux, big-endian (Debian: g++-s390x-linux-gnu; qemu-user to
# run it):
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QUVIN_CROSS_TRIPLET s390x-linux-gnu)
set(QUVIN_QEMU_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
