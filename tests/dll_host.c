/* dll_host: loads quvin at run time (dlopen, or LoadLibrary on Windows) and
 * makes a fixed series of calls, so that the same series can be run against
 * quvin.so and quvin.dll and the files compared byte for byte.
 *
 *   dll_host LIBRARY OUTDIR
 *
 * Writes OUTDIR/standard.bmp, fine-reduced.bmp, fine.bmp, byte-0a.bmp
 * (a standard image whose bar row holds the byte 0A), and images of data
 * with bytes above 0x7F and with letter tokens, then makes one
 * call for each argument error, each to a path of its own in OUTDIR that
 * must still not exist afterwards, and two calls whose file cannot be
 * created. Prints "name: result" for every call and exits 0 when every
 * result is the expected one. */
#include "quvin.h"

#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

typedef int32_t(QUVIN_CALL *Ean128Function)(int32_t, const char *, const char *, int32_t,
                                            int32_t);

#define EXAMPLE "95990913234012345678901234560112310012500"

/* Where a call writes. */
enum PathKind {
    OWN,               /* OUTDIR/<name>.bmp */
    NONE,              /* a null path */
    MISSING_DIRECTORY, /* OUTDIR/no-such-directory/<name>.bmp */
    DIRECTORY          /* OUTDIR itself */
};

struct Call {
    const char *name;
    int32_t layoutCode;
    const char *data;
    enum PathKind path;
    int32_t resolution, fineMode;
    int32_t expected;
};

#define BYTE_0A "56508899579032892184011070434192541224824"
#define BAD_PAIR "9A990913234012345678901234560112310012500" /* "9A" is no digit pair */
/* Bytes above 0x7F after F, S, P and H, which take any second character: in
   the check digit each counts as its value - 256, and the legend draws it
   as 0, whether char is signed (x86) or unsigned (ARM, s390x). Four of
   them: read as unsigned, each adds 256 to the check digit's sum, and five
   would add a multiple of 10 and hide the difference. */
#define HIGH_BYTES "F\xE9" "S\x80" "P\xFF" "H\xA0" "959132340123456789012345678901234"
/* Every letter token: Start C, FNC1, the check values 100 and 101, stop;
   the last, H, pairs with the check digit. */
#define LETTERS "ST" "FC" "H0" "H1" "PS" "S9" "F7" "P0" "959132340123456789012345" "H"
#define HIGH_FIRST "\xB5" "0990913234012345678901234560112310012500" /* no digit pair either */

static const struct Call CALLS[] = {
    /* name                  layout data         path               res  fine expected */
    {"standard",             10,    EXAMPLE,     OWN,               300, 0,   RESULT_OK},
    {"fine-reduced",         10,    EXAMPLE,     OWN,               600, 1,   RESULT_OK},
    {"fine",                 10,    EXAMPLE,     OWN,               600, 2,   RESULT_OK},
    /* its bar row holds the byte 0A, which a file opened in text mode on
       Windows would receive as 0D 0A */
    {"byte-0a",              10,    BYTE_0A,     OWN,               300, 0,   RESULT_OK},
    {"high-bytes",           10,    HIGH_BYTES,  OWN,               300, 0,   RESULT_OK},
    {"high-bytes-fine",      10,    HIGH_BYTES,  OWN,               600, 1,   RESULT_OK},
    {"letter-pairs",         10,    LETTERS,     OWN,               300, 0,   RESULT_OK},
    {"letter-pairs-fine",    10,    LETTERS,     OWN,               600, 2,   RESULT_OK},
    /* the layout code is checked before every other argument */
    {"bad-layout",           9,     "0123",      OWN,               500, 0,   RESULT_BAD_LAYOUT},
    {"data-40",              10,    &EXAMPLE[1], OWN,               300, 0,   RESULT_BAD_ARGUMENT},
    {"data-42",              10,    EXAMPLE "0", OWN,               300, 0,   RESULT_BAD_ARGUMENT},
    {"data-empty",           10,    "",          OWN,               300, 0,   RESULT_BAD_ARGUMENT},
    {"data-null",            10,    NULL,        OWN,               300, 0,   RESULT_BAD_ARGUMENT},
    {"path-null",            10,    EXAMPLE,     NONE,              300, 0,   RESULT_BAD_ARGUMENT},
    {"resolution-500",       10,    EXAMPLE,     OWN,               500, 0,   RESULT_BAD_ARGUMENT},
    /* the resolution is checked before the data characters */
    {"resolution-and-data",  10,    BAD_PAIR,    OWN,               500, 0,   RESULT_BAD_ARGUMENT},
    {"bad-data",             10,    BAD_PAIR,    OWN,               300, 0,   RESULT_BAD_DATA},
    {"bad-data-high-byte",   10,    HIGH_FIRST,  OWN,               300, 0,   RESULT_BAD_DATA},
    {"missing-directory",    10,    EXAMPLE,     MISSING_DIRECTORY, 300, 0,   RESULT_OPEN_FAILED},
    {"path-is-directory",    10,    EXAMPLE,     DIRECTORY,         300, 0,   RESULT_OPEN_FAILED},
};

static Ean128Function loadEan128(const char *library)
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

static int exists(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (f != NULL)
        fclose(f);
    return f != NULL;
}

int main(int argc, char **argv)
{
    char path[1024];
    int failures = 0;
    size_t i;
    Ean128Function ean128;
    int32_t result;

    if (argc != 3) {
        fputs("usage: dll_host LIBRARY OUTDIR\n", stderr);
        return 2;
    }
    ean128 = loadEan128(argv[1]);
    if (ean128 == NULL) {
        fprintf(stderr, "dll_host: cannot load EAN128 from %s\n", argv[1]);
        return 1;
    }

    for (i = 0; i < sizeof CALLS / sizeof CALLS[0]; ++i) {
        const struct Call *c = &CALLS[i];
        const char *target = path;
        switch (c->path) {
        case OWN: snprintf(path, sizeof path, "%s/%s.bmp", argv[2], c->name); break;
        case NONE: target = NULL; break;
        case MISSING_DIRECTORY:
            snprintf(path, sizeof path, "%s/no-such-directory/%s.bmp", argv[2], c->name);
            break;
        case DIRECTORY: target = argv[2]; break;
        }
        result = ean128(c->layoutCode, c->data, target, c->resolution, c->fineMode);
        printf("%s: %d\n", c->name, (int)result);
        if (result != c->expected) {
            fprintf(stderr, "dll_host: %s returned %d, expected %d\n", c->name, (int)result,
                    (int)c->expected);
            ++failures;
        } else if (result != RESULT_OK && c->path == OWN && exists(path)) {
            fprintf(stderr, "dll_host: %s returned %d but created %s\n", c->name, (int)result,
                    path);
            ++failures;
        }
    }

    return failures == 0 ? 0 : 1;
}
