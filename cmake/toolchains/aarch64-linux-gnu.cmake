# SPDX-License-Identifier: MIT
# 64-bit ARM Linux (Debian: g++-aarch64-linux-gnu; qemu-user to run it):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUVIN_CROSS_TRIPLET aarch64-linux-gnu)
set(QUVIN_QEMU_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
