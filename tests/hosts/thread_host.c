/* SPDX-License-Identifier: MIT */
/* Calls from many threads at once, as a service or a thread pool makes them:
 *
 *   thread_host LIBRARY OUTDIR
 *
 * loads LIBRARY (dlopen, or LoadLibrary on Windows), writes one file for each
 * case of CASES in OUTDIR from this thread alone, then runs 2, 8 and 32
 * threads at once (pthreads, or CreateThread on Windows), each making
 * CALLS_PER_THREAD calls that go through the cases from a place of its own:
 * every layout, other data in every neighbouring call and an invalid call in
 * every fifth. Each call must return its case's result, each valid call's
 * file must be byte for byte the single-thread file of its case, and an
 * invalid call must leave no file. Prints a line for each thread count and
 * exits 0 when every call was right, 1 otherwise. */
#include "quvin.h"
#include "support/example.h"
#include "load_ean128.h"

#include <stdio.h>
#include <string.h>

#ifndef _WIN32
#  include <pthread.h>
#endif


struct Case {
    int32_t layoutCode;
    const char *data;
    int32_t resolution, fineMode;
    int32_t expected;
};

/* Four valid calls, then an invalid one, four times over. */
static const struct Case CASES[] = {
    {10, QUVIN_TEST_EXAMPLE_DATA, 300, 0, RESULT_OK},
    {10, "01923547700819915396580918394226937526525", 600, 1, RESULT_OK},
    {10, "01442685046397786028126769401510790989673", 600, 2, RESULT_OK},
    {10, "28832162431568943564049676717739052833198", 400, 0, RESULT_OK},
    {10, "0000000000000000000F000000000000000000000", 300, 0, RESULT_BAD_DATA},
    {10, "06429113846068641011132033255130651734873", 600, 1, RESULT_OK},
    {10, "00000000000000000000000000000000000000000", 1200, 0, RESULT_OK},
    {10, "99999999999999999999999999999999999999999", 600, 2, RESULT_OK},
    {10, "56508899579032892184011070434192541224824", 600, 0, RESULT_OK},
    {10, QUVIN_TEST_EXAMPLE_DATA, 500, 0, RESULT_BAD_ARGUMENT},
    {10, "12345678901234567890123456789012345678901", 600, 1, RESULT_OK},
    {10, "31415926535897932384626433832795028841971", 300, 0, RESULT_OK},
    {10, "27182818284590452353602874713526624977572", 600, 2, RESULT_OK},
    {10, "16180339887498948482045868343656381177203", 600, 1, RESULT_OK},
    {9, QUVIN_TEST_EXAMPLE_DATA, 300, 0, RESULT_BAD_LAYOUT},
    {10, "14142135623730950488016887242096980785696", 300, 0, RESULT_OK},
    {10, "17320508075688772935274463415058723669428", 600, 1, RESULT_OK},
    {10, "22360679774997896964091736687312762354406", 600, 2, RESULT_OK},
    {10, "30000000000000000000000000000000000000003", 400, 0, RESULT_OK},
    {10, "9599091323401234567890123456011231001250S", 600, 1, RESULT_BAD_DATA},
};
#define CASE_COUNT ((int)(sizeof CASES / sizeof CASES[0]))
#define CALLS_PER_THREAD 40
#define MAX_THREADS 32
#define MAX_FILE 13742

static Ean128Function ean128;
static const char *outdir;

struct Worker {
    int threads, index;
    int wrong; /* calls whose result or file was not the case's */
    char message[200];
};

static long readWhole(const char *path, unsigned char *bytes)
{
    FILE *f = fopen(path, "rb");
    size_t n;
    if (f == NULL)
        return -1;
    n = fread(bytes, 1, MAX_FILE + 1, f);
    fclose(f);
    return (long)n;
}

/* The single-thread file of case c. */
static void referencePath(char *path, size_t size, int c)
{
    snprintf(path, size, "%s/reference-%02d.bmp", outdir, c);
}

static void runWorker(struct Worker *w)
{
    static const int STEP = 7; /* each thread starts its way through the cases elsewhere */
    unsigned char got[MAX_FILE + 1], want[MAX_FILE + 1];
    char path[1024], reference[1024];
    int k;
    for (k = 0; k < CALLS_PER_THREAD; ++k) {
        const int c = (w->index * STEP + k) % CASE_COUNT;
        const struct Case *cs = &CASES[c];
        int32_t result;
        snprintf(path, sizeof path, "%s/threads%02d-%02d-%02d.bmp", outdir, w->threads, w->index, k);
        remove(path); /* left by an earlier run */
        result = ean128(cs->layoutCode, cs->data, path, cs->resolution, cs->fineMode);
        if (result != cs->expected) {
            ++w->wrong;
            snprintf(w->message, sizeof w->message, "case %d returned %d, expected %d", c,
                     (int)result, (int)cs->expected);
        } else if (result != RESULT_OK) {
            if (readWhole(path, got) >= 0) {
                ++w->wrong;
                snprintf(w->message, sizeof w->message, "case %d returned %d and wrote a file",
                         c, (int)result);
            }
        } else {
            const long n = readWhole(path, got);
            long m;
            referencePath(reference, sizeof reference, c);
            m = readWhole(reference, want);
            if (n < 0 || n != m || memcmp(got, want, (size_t)n) != 0) {
                ++w->wrong;
                snprintf(w->message, sizeof w->message,
                         "call %d (case %d) wrote another file than one thread alone", k, c);
            }
        }
    }
}

#ifdef _WIN32
static DWORD WINAPI workerMain(LPVOID arg)
{
    runWorker((struct Worker *)arg);
    return 0;
}
#else
static void *workerMain(void *arg)
{
    runWorker((struct Worker *)arg);
    return NULL;
}
#endif

/* Runs `threads` workers at once; returns the number of wrong calls, or -1
   when a thread could not be started. */
static int runThreads(int threads, struct Worker *workers)
{
    int i, wrong = 0;
#ifdef _WIN32
    HANDLE handles[MAX_THREADS];
#else
    pthread_t handles[MAX_THREADS];
#endif
    for (i = 0; i < threads; ++i) {
        memset(&workers[i], 0, sizeof workers[i]);
        workers[i].threads = threads;
        workers[i].index = i;
#ifdef _WIN32
        handles[i] = CreateThread(NULL, 0, workerMain, &workers[i], 0, NULL);
        if (handles[i] == NULL)
            return -1;
#else
        if (pthread_create(&handles[i], NULL, workerMain, &workers[i]) != 0)
            return -1;
#endif
    }
    for (i = 0; i < threads; ++i) {
#ifdef _WIN32
        WaitForSingleObject(handles[i], INFINITE);
        CloseHandle(handles[i]);
#else
        pthread_join(handles[i], NULL);
#endif
        if (workers[i].wrong > 0)
            fprintf(stderr, "thread_host: %d threads, thread %d: %d wrong calls, the last: %s\n",
                    threads, i, workers[i].wrong, workers[i].message);
        wrong += workers[i].wrong;
    }
    return wrong;
}


int main(int argc, char **argv)
{
    static const int THREAD_COUNTS[] = {2, 8, 32};
    static struct Worker workers[MAX_THREADS];
    char path[1024];
    int c, t, failed = 0;
    if (argc != 3) {
        fputs("usage: thread_host LIBRARY OUTDIR\n", stderr);
        return 2;
    }
    ean128 = loadEan128(argv[1]);
    if (ean128 == NULL) {
        fprintf(stderr, "thread_host: cannot load EAN128 from %s\n", argv[1]);
        return 2;
    }
    outdir = argv[2];

    for (c = 0; c < CASE_COUNT; ++c) {
        const struct Case *cs = &CASES[c];
        int32_t result;
        referencePath(path, sizeof path, c);
        result = ean128(cs->layoutCode, cs->data, path, cs->resolution, cs->fineMode);
        if (result != cs->expected) {
            fprintf(stderr, "thread_host: case %d alone returned %d, expected %d\n", c,
                    (int)result, (int)cs->expected);
            return 1;
        }
    }

    for (t = 0; t < (int)(sizeof THREAD_COUNTS / sizeof THREAD_COUNTS[0]); ++t) {
        const int threads = THREAD_COUNTS[t];
        const int wrong = runThreads(threads, workers);
        if (wrong < 0) {
            fprintf(stderr, "thread_host: cannot start %d threads\n", threads);
            return 1;
        }
        printf("%d threads at once: %d calls, %d wrong\n", threads, threads * CALLS_PER_THREAD,
               wrong);
        failed |= wrong > 0;
    }
    return failed;
}
