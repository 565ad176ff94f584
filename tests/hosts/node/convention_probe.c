// SPDX-License-Identifier: MIT
// A stand-in for the 32-bit quvin.dll that tells how a caller declared
// EAN128. A call through a cdecl declaration of a __stdcall function still
// works on x86 (the caller's frame puts the stack back), so no result shows
// the mistake; the name it is found by does. koffi looks a __stdcall
// function up by its decorated name first (_EAN128@20 for these
// arguments), a cdecl one by _EAN128, then either by its plain name.
// convention_probe.def exports ProbeStdcall as _EAN128@20, returning 0, and
// ProbeCdecl as _EAN128 and EAN128, returning 1, a code EAN128 never returns.
//
//   i686-w64-mingw32-gcc -shared -o convention_probe.dll convention_probe.c convention_probe.def
#include <stdint.h>

int32_t __stdcall ProbeStdcall(int32_t layoutCode, const char *data, const char *path, int32_t resolution,
                               int32_t fineMode);
int32_t ProbeCdecl(int32_t layoutCode, const char *data, const char *path, int32_t resolution, int32_t fineMode);

int32_t __stdcall ProbeStdcall(int32_t layoutCode, const char *data, const char *path, int32_t resolution,
                               int32_t fineMode)
{
    (void)layoutCode, (void)data, (void)path, (void)resolution, (void)fineMode;
    return 0;
}

int32_t ProbeCdecl(int32_t layoutCode, const char *data, const char *path, int32_t resolution, int32_t fineMode)
{
    (void)layoutCode, (void)data, (void)path, (void)resolution, (void)fineMode;
    return 1;
}
