# SPDX-License-Identifier: MIT
# Shared by the MinGW-w64 toolchain files: cross-compiles for Windows with the
# compilers named after QUVIN_MINGW_TRIPLET (x86_64-w64-mingw32 or
# i686-w64-mingw32), as Debian's g++-mingw-w64-* packages install them.
# Their posix thread model gives std::thread and std::mutex (the command's
# jobs); the programs and the DLL are linked statically, so the thread
# library is inside them and no DLL beyond the system's is needed.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QUVIN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUVIN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUVIN_MINGW_TRIPLET}-windres)

# Programs run on the build machine; libraries, headers and packages come
# from the Windows side only, so nothing built for Linux (GoogleTest) is found.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
