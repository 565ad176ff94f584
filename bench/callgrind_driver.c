// SPDX-License-Identifier: MIT
/* One EAN128 call to count under callgrind: quvin.so is loaded with dlopen,
 * as a host loads it, and called once to warm it up (lazy binding, first
 * touches of the library's buffers and of the C library's file code), then
 * once more through measuredCall, the function callgrind collects in.
 *
 *   quvin_callgrind_driver LIBRARY OUTPUT.bmp RESOLUTION FINE_MODE
 *
 * Exits 0 when both calls return RESULT_OK. */
#include "quvin.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int32_t (*Ean128Function)(int32_t, const char *, const char *, int32_t, int32_t);

static const char DATA[] = "95990913234012345678901234560112310012500";

__attribute__((noinline)) int32_t measuredCall(Ean128Function ean128, const char *path,
                                               int32_t resolution, int32_t fineMode)
{
    return ean128(QUVIN_LAYOUT_CODE, DATA, path, resolution, fineMode);
}

int main(int argc, char **argv)
{
    void *handle, *symbol;
    Ean128Function ean128;
    int32_t resolution, fineMode, warm, measured;
    if (argc != 5) {
        fputs("usage: quvin_callgrind_driver LIBRARY OUTPUT.bmp RESOLUTION FINE_MODE\n", stderr);
        return 2;
    }
    handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (handle == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 2;
    }
    /* ISO C has no cast from an object pointer to a function pointer;
       POSIX guarantees the bytes of dlsym's result are the function's. */
    symbol = dlsym(handle, "EAN128");
    memcpy(&ean128, &symbol, sizeof ean128);
    if (ean128 == NULL) {
        fprintf(stderr, "dlsym: %s\n", dlerror());
        return 2;
    }
    resolution = (int32_t)atoi(argv[3]);
    fineMode = (int32_t)atoi(argv[4]);
    warm = ean128(QUVIN_LAYOUT_CODE, DATA, argv[2], resolution, fineMode);
    measured = measuredCall(ean128, argv[2], resolution, fineMode);
    if (warm != RESULT_OK || measured != RESULT_OK) {
        fprintf(stderr, "EAN128 returned %d, then %d\n", (int)warm, (int)measured);
        return 1;
    }
    return 0;
}
