// SPDX-License-Identifier: MIT
/* load_library: loads quvin at run time, as a host that has no import
 * library or header does, looks up EAN128 by name and writes one label.
 *
 *   load_library LIBRARY OUTPUT.bmp
 *
 * LIBRARY is the path of quvin.so (Linux) or quvin.dll (Windows). Exits 0
 * when the file is written, 1 otherwise. */
#include <stdint.h>
#include <stdio.h>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

/* EAN128 takes and returns 32-bit integers; on 32-bit Windows it is
 * __stdcall, as the Windows API functions are. */
#if defined(_WIN32) && !defined(_WIN64)
#  define EAN128_CALL __stdcall
#else
#  define EAN128_CALL
#endif
typedef int32_t(EAN128_CALL *Ean128Function)(int32_t layoutCode, const char *data,
                                             const char *path, int32_t resolution,
                                             int32_t fineMode);

static Ean128Function loadEan128(const char *library)
{
#ifdef _WIN32
    HMODULE module = LoadLibraryA(library);
    if (module == NULL) {
        fprintf(stderr, "load_library: cannot load %s (error %lu)\n", library,
                (unsigned long)GetLastError());
        return NULL;
    }
    /* The cast goes through a plain function pointer, as C allows. */
    return (Ean128Function)(void (*)(void))GetProcAddress(module, "EAN128");
#else
    void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    void *symbol;
    if (handle == NULL) {
        fprintf(stderr, "load_library: %s\n", dlerror());
        return NULL;
    }
    symbol = dlsym(handle, "EAN128");
    /* POSIX lets a data pointer from dlsym be converted to a function pointer. */
    return symbol == NULL ? NULL : *(Ean128Function *)&symbol;
#endif
}

int main(int argc, char **argv)
{
    Ean128Function ean128;
    int32_t result;

    if (argc != 3) {
        fputs("usage: load_library LIBRARY OUTPUT.bmp\n", stderr);
        return 2;
    }
    ean128 = loadEan128(argv[1]);
    if (ean128 == NULL) {
        fputs("load_library: EAN128 not found\n", stderr);
        return 1;
    }
    result = ean128(10, "95990913234012345678901234560112310012500", argv[2], 300, 0);
    if (result != 0) {
        fprintf(stderr, "load_library: EAN128 returned %d\n", (int)result);
        return 1;
    }
    return 0;
}
