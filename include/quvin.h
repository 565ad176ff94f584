// SPDX-License-Identifier: MIT
/*
 * quvin: GS1-128 bar codes as 1-bit BMP files.
 *
 * One function, EAN128, takes 41 data characters and writes a bar code
 * image for the element string (91) + data + mod-10 check digit to a file.
 *
 * - The library is quvin.so on Linux and quvin.dll on Windows. The name
 *   EAN128 is exported undecorated, with C linkage, and is the only name
 *   exported.
 * - Every argument and the result are 32-bit values.
 * - QUVIN_CALL is the calling convention: __stdcall on 32-bit Windows (what
 *   VBA, VB6 and Delphi `stdcall` declarations expect), the platform's only
 *   convention everywhere else. The 32-bit DLL still exports the plain name
 *   EAN128, not _EAN128@20; its import library maps one to the other.
 * - QUVIN_API marks the declaration as the library's export: dllimport for
 *   Windows hosts, default visibility elsewhere.
 * - Calls must not overlap: the library keeps its working buffers in the
 *   library itself, so a host calling from several threads serialises them.
 * - The image has no quiet zone on its left: leave at least 10 modules of
 *   white to the left of it when placing it on a label.
 *
 * This header is valid C and C++.
 */
#ifndef QUVIN_H
#define QUVIN_H

#include <stdint.h>

/* The version of the library this header describes. */
#define QUVIN_VERSION_MAJOR 1
#define QUVIN_VERSION_MINOR 0
#define QUVIN_VERSION_PATCH 0
#define QUVIN_VERSION_STRING "1.0.0"

#if defined(_WIN32) && defined(QUVIN_BUILDING)
#  define QUVIN_API __declspec(dllexport)
#elif defined(_WIN32)
#  define QUVIN_API __declspec(dllimport)
#elif defined(__GNUC__)
#  define QUVIN_API __attribute__((visibility("default")))
#else
#  define QUVIN_API
#endif

#if defined(_WIN32) && !defined(_WIN64)
#  define QUVIN_CALL __stdcall
#else
#  define QUVIN_CALL
#endif

/* EAN128 never throws; C++ callers see that in its type. */
#ifdef __cplusplus
#  define QUVIN_NOEXCEPT noexcept
#else
#  define QUVIN_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of EAN128. 1xx: the arguments or the data; 2xx: the file. */
enum {
    RESULT_OK = 0,                    /* the file was written completely and closed */
    RESULT_BAD_LAYOUT = 101,          /* layoutCode is not 10 */
    RESULT_BAD_ARGUMENT = 102,        /* data or path is null, data is not exactly 41 characters,
                                         or resolution is not 300, 400, 600 or 1200 */
    RESULT_BAD_DATA = 110,            /* a pair of data characters is neither two digits nor
                                         a pair starting with F, H, P or S */
    RESULT_OPEN_FAILED = 201,         /* the file could not be created */
    RESULT_HEADER_WRITE_FAILED = 202, /* the 62-byte header did not reach the file completely */
    RESULT_LEGEND_WRITE_FAILED = 203, /* a legend row (the bottom 25 rows) did not reach the file */
    RESULT_BAR_WRITE_FAILED = 204     /* a bar row (the top 65 rows) did not reach the file,
                                         or closing the file failed */
};

/*
 * Writes one bar code image to path, creating or truncating the file.
 *
 * layoutCode  must be 10.
 * data        41 characters, NUL-terminated; digits in normal use.
 * path        the file to write.
 * resolution  300, 400, 600 or 1200. Only 600 offers the fine layout.
 * fineMode    at resolution 600: 0 gives the standard 300-pixel image, 1 the
 *             fine 1200-pixel image with bar reduction, any other value the
 *             fine image without it. Ignored at the other resolutions.
 *
 * Returns RESULT_OK or one of the codes above. After 101, 102 or 110 no file
 * has been touched; after 202 to 204 the file holds what was written.
 *
 * After 201 to 204, errno (POSIX) or GetLastError() (Windows; Err.LastDllError
 * in VBA) holds the error of the system call that failed, e.g. ENOENT for a
 * missing folder, ENOSPC for a full disk, EFBIG for a file-size limit, EPIPE
 * for a pipe without a reader; nothing after that call changes it. After 0
 * and 1xx their values mean nothing.
 *
 * A write refused because of a file-size limit (SIGXFSZ) or a pipe without a
 * reader (SIGPIPE) is reported by its code, whatever the host's signal
 * dispositions: the library blocks both signals in the calling thread around
 * its write and consumes one that the write raised. The thread's signal mask
 * is restored and the dispositions are never touched; a signal of either
 * kind that was already pending before the call is still pending after it.
 */
QUVIN_API int32_t QUVIN_CALL EAN128(int32_t layoutCode, const char *data, const char *path,
                                    int32_t resolution, int32_t fineMode) QUVIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* QUVIN_H */
