// SPDX-License-Identifier: MIT
/* cdecl_standin: a stand-in for the 32-bit quvin.dll built with the wrong
 * calling convention. Its EAN128 is cdecl, so it leaves its five arguments
 * on the stack for the caller to remove, where a __stdcall caller expects the
 * function to have removed them. dll_host's stack check must report it
 * (.ci/steps/50-windows.sh runs the two together). It returns what quvin.dll
 * would for the layout code alone and writes nothing. */
#include <stdint.h>

__declspec(dllexport) int32_t __cdecl EAN128(int32_t layoutCode, const char *data,
                                             const char *path, int32_t resolution,
                                             int32_t fineMode)
{
    (void)data;
    (void)path;
    (void)resolution;
    (void)fineMode;
    return layoutCode == 10 ? 0 : 101;
}
