// SPDX-License-Identifier: MIT
/* EAN128 found at run time, as a host that loads the library finds it:
 * dlopen, or LoadLibrary on Windows. Shared by the C hosts that load it. */
#ifndef QUVIN_TEST_LOAD_EAN128_H
#define QUVIN_TEST_LOAD_EAN128_H

#include <stdint.h>
#include <string.h>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

/* The convention as a host declares it for itself: __stdcall on 32-bit
 * Windows. Not the header's QUVIN_CALL, so that the loaded run still catches
 * a DLL built with another convention should the header change with it. */
#if defined(_WIN32) && !defined(_WIN64)
#  define HOST_CALL __stdcall
#else
#  define HOST_CALL
#endif
typedef int32_t(HOST_CALL *Ean128Function)(int32_t, const char *, const char *, int32_t,
                                           int32_t);

/* EAN128 of the library at `library`, or NULL when it does not load or has
 * no such function. */
static inline Ean128Function loadEan128(const char *library)
{
#ifdef _WIN32
    HMODULE module = LoadLibraryA(library);
    return module == NULL ? NULL
                          : (Ean128Function)(void (*)(void))GetProcAddress(module, "EAN128");
#else
    void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    void *symbol = handle == NULL ? NULL : dlsym(handle, "EAN128");
    Ean128Function fn;
    memcpy(&fn, &symbol, sizeof fn);
    return fn;
#endif
}

#endif
