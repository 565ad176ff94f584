/* SPDX-License-Identifier: MIT */
/* A program as MSVC builds one: compiled by clang in MSVC mode with no C
 * library at all (only quvin.h and the few kernel32 calls it declares
 * itself), linked by lld-link against quvin.lib and a kernel32 import
 * library, with its own entry point. It writes the three layouts as
 * standard.bmp, fine-reduced.bmp and fine.bmp in the current folder and
 * makes one call into a missing folder, prints "name: result" for each (and
 * the Windows error after the failure) and exits 0 when every result is
 * what it should be: 0 for the layouts, 201 with ERROR_PATH_NOT_FOUND (3)
 * for the missing folder. */
#include "quvin.h"
#include "support/example.h"

__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long handle);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *buffer, unsigned long size,
                                              unsigned long *written, void *overlapped);
__declspec(dllimport) unsigned long __stdcall GetLastError(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

#define STD_OUTPUT_HANDLE ((unsigned long)-11)
#define ERROR_PATH_NOT_FOUND 3

static void print(const char *text)
{
    unsigned long length = 0, written;
    while (text[length] != '\0')
        ++length;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, 0);
}

static void printNumber(unsigned long number)
{
    char digits[12];
    int i = 11;
    digits[i] = '\0';
    do {
        digits[--i] = (char)('0' + number % 10);
        number /= 10;
    } while (number != 0);
    print(digits + i);
}

/* The Windows error right after the last call, before printing changes it. */
static unsigned long lastError;

static int call(const char *name, const char *path, int32_t resolution, int32_t fineMode)
{
    int32_t result = EAN128(QUVIN_LAYOUT_CODE, QUVIN_TEST_EXAMPLE_DATA, path,
                            resolution, fineMode);
    lastError = GetLastError();
    print(name);
    print(": ");
    printNumber((unsigned long)result);
    print("\n");
    return result;
}

void start(void)
{
    int failures = 0;
    failures += call("standard", "standard.bmp", 300, 0) != RESULT_OK;
    failures += call("fine-reduced", "fine-reduced.bmp", 600, 1) != RESULT_OK;
    failures += call("fine", "fine.bmp", 600, 2) != RESULT_OK;
    failures += call("missing-directory", "no-such-folder\\x.bmp", 300, 0) != RESULT_OPEN_FAILED;
    print("missing-directory: Windows error ");
    printNumber(lastError);
    print("\n");
    failures += lastError != ERROR_PATH_NOT_FOUND;
    ExitProcess(failures == 0 ? 0 : 1);
}
