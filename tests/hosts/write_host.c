// SPDX-License-Identifier: MIT
/* write_host: the file side of quvin.dll on Windows, run under wine by
 * .ci/steps/54-windows-write.sh. Each LAYOUT is three arguments, NAME
 * RESOLUTION FINE_MODE; DATA is the data of every call.
 *
 *   write_host reference DATA REFDIR LAYOUT...
 *       writes REFDIR\NAME.bmp for each layout; every call must return 0.
 *
 *   write_host limits REFDIR NAME...
 *       prints the cuts that matter for the complete files REFDIR\NAME.bmp,
 *       one a line: the first and last byte of the header and of the legend
 *       rows and the bytes either side, the last byte of the file, and the
 *       whole file.
 *
 *   write_host cut DATA REFDIR OUTDIR LIMIT ERROR LAYOUT...
 *       writes OUTDIR\NAME.bmp for each layout where the system takes only
 *       the first LIMIT bytes of a file (a full disk, a file-size limit).
 *       Each call must return the code of the part holding byte LIMIT of the
 *       complete file REFDIR\NAME.bmp, leave exactly its first LIMIT bytes,
 *       and, when the file was cut, GetLastError() = ERROR. A file that
 *       fits whole must come out complete with 0.
 *
 *   write_host open DATA REFDIR DIR NAME RESOLUTION FINE_MODE
 *       the creation of the file in DIR: a missing folder and a folder as
 *       the path are refused with the system's error; a file a reader has open (sharing writes) is
 *       replaced and the reader sees the new bytes; a file another writer
 *       has open is refused.
 *
 * Prints a line for every call and exits 0 when every one was as expected,
 * 1 otherwise (the failures on stderr). */
#include "quvin.h"
#include "../support/write_parts.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#define MAX_FILE 16384

static int failures;

static void failure(const char *name, const char *what)
{
    fprintf(stderr, "FAIL %s: %s\n", name, what);
    ++failures;
}

/* Reads at most MAX_FILE bytes of `path`; -1 if it cannot be opened. */
static long readAll(const char *path, unsigned char *bytes)
{
    FILE *in = fopen(path, "rb");
    if (in == NULL)
        return -1;
    const long n = (long)fread(bytes, 1, MAX_FILE, in);
    fclose(in);
    return n;
}

static void pathIn(char *out, const char *dir, const char *name)
{
    snprintf(out, MAX_PATH, "%s\\%s.bmp", dir, name);
}

/* One call with GetLastError() cleared first; the error right after it. */
static int32_t call(const char *data, const char *path, const char *resolution,
                    const char *fineMode, DWORD *error)
{
    SetLastError(0);
    const int32_t code = EAN128(QUVIN_LAYOUT_CODE, data, path, atoi(resolution), atoi(fineMode));
    *error = GetLastError();
    return code;
}

static int reference(const char *data, const char *refDir, char **layouts, int count)
{
    for (int i = 0; i + 2 < count; i += 3) {
        char path[MAX_PATH];
        pathIn(path, refDir, layouts[i]);
        DWORD error;
        const int32_t code = call(data, path, layouts[i + 1], layouts[i + 2], &error);
        printf("%s: %d\n", layouts[i], (int)code);
        if (code != RESULT_OK)
            failure(layouts[i], "the complete file was not written");
    }
    return failures == 0 ? 0 : 1;
}

static int cut(const char *data, const char *refDir, const char *outDir, long limit,
               DWORD expectedError, char **layouts, int count)
{
    static unsigned char complete[MAX_FILE], left[MAX_FILE];
    for (int i = 0; i + 2 < count; i += 3) {
        const char *name = layouts[i];
        char refPath[MAX_PATH], outPath[MAX_PATH], what[200];
        pathIn(refPath, refDir, name);
        pathIn(outPath, outDir, name);
        const long size = readAll(refPath, complete);
        if (size <= WRITE_HEADER_SIZE) {
            failure(name, "no complete file to compare with");
            continue;
        }
        DWORD error;
        const int32_t code = call(data, outPath, layouts[i + 1], layouts[i + 2], &error);
        const long kept = readAll(outPath, left);
        const long stride = writeStride(size);
        const int32_t expected = expectedWriteCode(limit, stride, size);
        const long expectedLeft = limit < size ? limit : size;
        printf("%s cut at %ld of %ld: result %d, %ld bytes left, GetLastError() %lu\n", name,
               limit, size, (int)code, kept, (unsigned long)error);
        if (code != expected) {
            snprintf(what, sizeof what, "result %d, not %d", (int)code, (int)expected);
            failure(name, what);
        }
        if (kept != expectedLeft) {
            snprintf(what, sizeof what, "%ld bytes left, not %ld", kept, expectedLeft);
            failure(name, what);
        } else if (memcmp(left, complete, (size_t)kept) != 0) {
            failure(name, "the bytes left are not the start of the complete file");
        }
        if (limit < size && error != expectedError) {
            snprintf(what, sizeof what, "GetLastError() %lu, not %lu", (unsigned long)error,
                     (unsigned long)expectedError);
            failure(name, what);
        }
    }
    return failures == 0 ? 0 : 1;
}

static int limits(const char *refDir, char **names, int count)
{
    static unsigned char complete[MAX_FILE];
    for (int i = 0; i < count; ++i) {
        char path[MAX_PATH];
        pathIn(path, refDir, names[i]);
        const long size = readAll(path, complete);
        if (size <= WRITE_HEADER_SIZE) {
            failure(names[i], "no complete file");
            continue;
        }
        const long legendEnd = writeLegendEnd(writeStride(size));
        const long cuts[] = {0,         1,         WRITE_HEADER_SIZE - 1, WRITE_HEADER_SIZE,
                             WRITE_HEADER_SIZE + 1, legendEnd - 1, legendEnd, legendEnd + 1,
                             size - 1,  size};
        for (size_t c = 0; c < sizeof cuts / sizeof cuts[0]; ++c)
            printf("%ld\n", cuts[c]);
    }
    return failures == 0 ? 0 : 1;
}

static void writeStale(const char *path)
{
    FILE *out = fopen(path, "wb");
    if (out != NULL) {
        fputs("stale bytes", out);
        fclose(out);
    }
}

/* The call must give `expected`, and GetLastError() `expectedError` when the
 * file was refused. */
static void expectCall(const char *what, const char *data, const char *path, char **layout,
                       int32_t expected, DWORD expectedError)
{
    DWORD error;
    const int32_t code = call(data, path, layout[1], layout[2], &error);
    printf("%s: result %d, GetLastError() %lu\n", what, (int)code, (unsigned long)error);
    char message[200];
    if (code != expected || (expected != RESULT_OK && error != expectedError)) {
        snprintf(message, sizeof message, "result %d and GetLastError() %lu, not %d and %lu",
                 (int)code, (unsigned long)error, (int)expected, (unsigned long)expectedError);
        failure(what, message);
    }
}

static void expectComplete(const char *what, const char *path, const unsigned char *complete,
                           long size)
{
    static unsigned char bytes[MAX_FILE];
    if (readAll(path, bytes) != size || memcmp(bytes, complete, (size_t)size) != 0)
        failure(what, "the file is not the complete label");
}

static int opens(const char *data, const char *refDir, const char *dir, char **layout)
{
    static unsigned char complete[MAX_FILE];
    char path[MAX_PATH];
    pathIn(path, refDir, layout[0]);
    const long size = readAll(path, complete);

    snprintf(path, sizeof path, "%s\\missing\\label.bmp", dir);
    expectCall("missing folder", data, path, layout, RESULT_OPEN_FAILED, ERROR_PATH_NOT_FOUND);

    snprintf(path, sizeof path, "%s", dir);
    expectCall("a folder as the path", data, path, layout, RESULT_OPEN_FAILED,
               ERROR_ACCESS_DENIED);

    snprintf(path, sizeof path, "%s\\viewed.bmp", dir);
    writeStale(path);
    HANDLE viewer = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (viewer == INVALID_HANDLE_VALUE) {
        failure("file open in a viewer", "the viewer could not open it");
    } else {
        expectCall("file open in a viewer", data, path, layout, RESULT_OK, 0);
        expectComplete("file open in a viewer", path, complete, size);
        static unsigned char seen[MAX_FILE];
        DWORD n = 0;
        if (!ReadFile(viewer, seen, MAX_FILE, &n, NULL) || (long)n != size ||
            memcmp(seen, complete, (size_t)size) != 0)
            failure("file open in a viewer", "the viewer does not see the complete label");
        CloseHandle(viewer);
    }

    snprintf(path, sizeof path, "%s\\written.bmp", dir);
    writeStale(path);
    HANDLE writer = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (writer == INVALID_HANDLE_VALUE) {
        failure("file open in a writer", "the writer could not open it");
    } else {
        expectCall("file open in a writer", data, path, layout, RESULT_OPEN_FAILED,
                   ERROR_SHARING_VIOLATION);
        CloseHandle(writer);
    }
    return failures == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc >= 6 && strcmp(argv[1], "reference") == 0)
        return reference(argv[2], argv[3], argv + 4, argc - 4);
    if (argc >= 4 && strcmp(argv[1], "limits") == 0)
        return limits(argv[2], argv + 3, argc - 3);
    if (argc >= 10 && strcmp(argv[1], "cut") == 0)
        return cut(argv[2], argv[3], argv[4], atol(argv[5]), (DWORD)strtoul(argv[6], NULL, 10),
                   argv + 7, argc - 7);
    if (argc == 8 && strcmp(argv[1], "open") == 0)
        return opens(argv[2], argv[3], argv[4], argv + 5);
    fprintf(stderr, "usage: write_host reference DATA REFDIR LAYOUT...\n"
                    "       write_host limits REFDIR NAME...\n"
                    "       write_host cut DATA REFDIR OUTDIR LIMIT ERROR LAYOUT...\n"
                    "       write_host open DATA REFDIR DIR NAME RESOLUTION FINE_MODE\n");
    return 2;
}
