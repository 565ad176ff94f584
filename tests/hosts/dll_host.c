// SPDX-License-Identifier: MIT
/* dll_host: loads quvin at run time (dlopen, or LoadLibrary on Windows) and
 * makes a fixed series of calls, so that the same series can be run against
 * quvin.so and quvin.dll and the files compared byte for byte.
 *
 *   dll_host LIBRARY OUTDIR
 *
 * Built with DLL_HOST_LINKED defined, it calls EAN128 through the header's
 * declaration instead (the program is linked with the library, on Windows
 * with its import library) and takes OUTDIR alone:
 *
 *   dll_host_linked OUTDIR
 *
 * Writes OUTDIR/standard.bmp, fine-reduced.bmp, fine.bmp, byte-0a.bmp
 * (a standard image whose bar row holds the byte 0A), then calls with data
 * of bytes above 0x7F and of letter-token letters, which are refused, one
 * call for each argument error, each to a path of its own in OUTDIR that
 * must still not exist afterwards, and two calls whose file cannot be
 * created. Prints "name: result" for every call and exits 0 when every
 * result is the expected one.
 *
 * On 32-bit x86 it also checks the calling convention: the stack pointer
 * must be the same before and after every call, and after a loop of
 * LOOP_CALLS calls. EAN128 is __stdcall there and removes its 20 bytes of
 * arguments itself; a library built cdecl leaves them to the caller, which
 * expects otherwise, so the stack pointer ends 20 bytes lower after each
 * call. The check then prints "stack pointer moved" on stderr and the exit
 * status is 1; when it passes, the last line on stderr says so. */
#include "quvin.h"
#include "support/example.h"
#include "load_ean128.h"

#include <stdio.h>
#include <string.h>


#define EXAMPLE QUVIN_TEST_EXAMPLE_DATA

#ifdef DLL_HOST_LINKED
/* Through the header's declaration: the call the import library resolves. */
#  define CALL_EAN128(fn, layout, data, path, res, fine)                                       \
      ((void)(fn), EAN128(layout, data, path, res, fine))
#else
#  define CALL_EAN128(fn, layout, data, path, res, fine) (fn)(layout, data, path, res, fine)
#endif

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
/* Data are digits only: bytes above 0x7F, whether char is signed (x86) or
   unsigned (ARM, s390x), and the letters of the library's own letter
   tokens (F, H, P, S) are refused like any other non-digit. */
#define HIGH_BYTES "F\xE9" "S\x80" "P\xFF" "H\xA0" "959132340123456789012345678901234"
/* Every letter token: Start C, FNC1, the check values 100 and 101, stop;
   the last, H, would pair with the check digit. */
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
    {"high-bytes",           10,    HIGH_BYTES,  OWN,               300, 0,   RESULT_BAD_DATA},
    {"high-bytes-fine",      10,    HIGH_BYTES,  OWN,               600, 1,   RESULT_BAD_DATA},
    {"letter-pairs",         10,    LETTERS,     OWN,               300, 0,   RESULT_BAD_DATA},
    {"letter-pairs-fine",    10,    LETTERS,     OWN,               600, 2,   RESULT_BAD_DATA},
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

#if defined(__i386__) && defined(__GNUC__)
#  define STACK_CHECK 1
#  define LOOP_CALLS 100000L
#  define READ_STACK_POINTER(sp) __asm__ volatile("movl %%esp, %0" : "=r"(sp) : : "memory")

/* The stack check's functions make a variable-size allocation on their own
 * frame (FRAME_POINTER), so that the compiler addresses the frame through
 * the frame pointer and restores the stack pointer from it on return: a
 * callee that leaves its arguments on the stack is then measured here
 * instead of making the function return to a wrong address. */
#  define FRAME_POINTER()                                                                    \
      volatile size_t frameSize = 16;                                                        \
      void *frame = __builtin_alloca(frameSize);                                             \
      __asm__ volatile("" : : "r"(frame) : "memory")

/* Makes one call; *moved is how many bytes lower the stack pointer is after
 * it than before. */
static __attribute__((noinline)) int32_t measuredCall(Ean128Function ean128, int32_t layoutCode,
                                                      const char *data, const char *path,
                                                      int32_t resolution, int32_t fineMode,
                                                      long *moved)
{
    uintptr_t before, after;
    int32_t result;
    FRAME_POINTER();
    READ_STACK_POINTER(before);
    result = CALL_EAN128(ean128, layoutCode, data, path, resolution, fineMode);
    READ_STACK_POINTER(after);
    *moved = (long)(before - after);
    return result;
}

/* LOOP_CALLS calls with a bad layout code, which return at once; returns
 * how many were made before the stack pointer moved (LOOP_CALLS when it
 * never did), and stops at the first that moves it, so that a wrong
 * convention cannot run the stack out. */
static __attribute__((noinline)) long loopCalls(Ean128Function ean128, int *wrongResults)
{
    uintptr_t before, now;
    long i;
    FRAME_POINTER();
    *wrongResults = 0;
    READ_STACK_POINTER(before);
    for (i = 0; i < LOOP_CALLS; ++i) {
        if (CALL_EAN128(ean128, 9, EXAMPLE, "loop.bmp", 300, 0) != RESULT_BAD_LAYOUT)
            ++*wrongResults;
        READ_STACK_POINTER(now);
        if (now != before)
            return i;
    }
    return i;
}
#endif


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
    Ean128Function ean128 = NULL;
    const char *outdir;
    int32_t result;
#ifdef STACK_CHECK
    long moved, loopCount;
    int wrongResults, stackFailures = 0;
#endif

#ifdef DLL_HOST_LINKED
    if (argc != 2) {
        fputs("usage: dll_host_linked OUTDIR\n", stderr);
        return 2;
    }
    outdir = argv[1];
#else
    if (argc != 3) {
        fputs("usage: dll_host LIBRARY OUTDIR\n", stderr);
        return 2;
    }
    ean128 = loadEan128(argv[1]);
    if (ean128 == NULL) {
        fprintf(stderr, "dll_host: cannot load EAN128 from %s\n", argv[1]);
        return 1;
    }
    outdir = argv[2];
#endif

    for (i = 0; i < sizeof CALLS / sizeof CALLS[0]; ++i) {
        const struct Call *c = &CALLS[i];
        const char *target = path;
        switch (c->path) {
        case OWN: snprintf(path, sizeof path, "%s/%s.bmp", outdir, c->name); break;
        case NONE: target = NULL; break;
        case MISSING_DIRECTORY:
            snprintf(path, sizeof path, "%s/no-such-directory/%s.bmp", outdir, c->name);
            break;
        case DIRECTORY: target = outdir; break;
        }
#ifdef STACK_CHECK
        result = measuredCall(ean128, c->layoutCode, c->data, target, c->resolution, c->fineMode,
                              &moved);
        if (moved != 0) {
            fprintf(stderr, "dll_host: stack pointer moved by %ld bytes over the call %s\n", moved,
                    c->name);
            ++stackFailures;
        }
#else
        result = CALL_EAN128(ean128, c->layoutCode, c->data, target, c->resolution, c->fineMode);
#endif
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

#ifdef STACK_CHECK
    loopCount = loopCalls(ean128, &wrongResults);
    if (loopCount != LOOP_CALLS) {
        fprintf(stderr, "dll_host: stack pointer moved in a loop of calls, at call %ld of %ld\n",
                loopCount + 1, LOOP_CALLS);
        ++stackFailures;
    }
    if (wrongResults != 0) {
        fprintf(stderr, "dll_host: %d calls of the loop did not return %d\n", wrongResults,
                (int)RESULT_BAD_LAYOUT);
        ++failures;
    }
    if (stackFailures == 0)
        fprintf(stderr, "dll_host: stack pointer unchanged over each call and over %ld calls in a "
                        "loop\n", LOOP_CALLS);
    failures += stackFailures;
#endif

    return failures == 0 ? 0 : 1;
}
