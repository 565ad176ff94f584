# SPDX-License-Identifier: MIT
# 32-bit ARM Linux with hardware floating point, as on Raspberry Pi OS
# (Debian: g++-arm-linux-gnueabihf; qemu-user to run it):
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUVIN_CROSS_TRIPLET arm-linux-gnueabihf)
set(QUVIN_QEMU_ARCH arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)

# The C library's 64-bit file interface (file sizes, inode numbers and
# directory offsets). Without it readdir and stat fail with EOVERFLOW
# wherever the file system hands out values above 32 bits, as ext4's
# directory offsets are under qemu-user on a 64-bit machine; the tests'
# programs list and look up files, the library itself only opens and writes.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
