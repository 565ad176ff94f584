# SPDX-License-Identifier: MIT
# Shared by the Linux cross toolchain files: cross-compiles with the
# compilers named after QUVIN_CROSS_TRIPLET, as Debian's g++-<triplet>
# packages install them, against the C library under /usr/<triplet>.
#
# Where Debian's qemu-user is installed, qemu-<QUVIN_QEMU_ARCH> becomes the
# emulator that CMake and ctest run the built programs under (test
# discovery included), with /usr/<triplet> as the prefix of the program
# loader and the libraries.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${QUVIN_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUVIN_CROSS_TRIPLET}-g++)

# Libraries, headers and packages come from the target's tree only, so
# nothing built for the build machine (GoogleTest, Google Benchmark) is
# found. A library built for the target elsewhere is given by its package
# directory (-DGTest_DIR=...), which is used as it is.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${QUVIN_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QUVIN_QEMU qemu-${QUVIN_QEMU_ARCH} NO_CMAKE_FIND_ROOT_PATH)
if(QUVIN_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUVIN_QEMU} -L /usr/${QUVIN_CROSS_TRIPLET})
endif()
