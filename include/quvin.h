/* SPDX-License-Identifier: MIT */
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
 * - Calls from any number of threads at once are safe: each call works in
 *   buffers of its own, on the calling thread's stack (about 15 KB of it),
 *   with no lock and no allocation. Two calls writing the same path at the
 *   same time leave that file undefined, as any two writers of one file do.
 * - The image has no quiet zone on its left: leave at least 10 modules of
 *   white to the left of it when placing it on a label.
 *
 * This header is valid C89 and later, and C++98 and later.
 */
#ifndef QUVIN_H
#define QUVIN_H

#include <stdint.h>

/* The version of the library this header describes. The build reads it
 * from these three lines, and CHANGELOG.md, the Debian changelog and the
 * README are held to it. QUVIN_VERSION_STRING is "MAJOR.MINOR.PATCH". */
#define QUVIN_VERSION_MAJOR 1
#define QUVIN_VERSION_MINOR 3
#define QUVIN_VERSION_PATCH 1
#define QUVIN_VERSION_QUOTE_(text) #text
#define QUVIN_VERSION_EXPAND_(text) QUVIN_VERSION_QUOTE_(text)
#define QUVIN_VERSION_STRING \
    QUVIN_VERSION_EXPAND_(QUVIN_VERSION_MAJOR.QUVIN_VERSION_MINOR.QUVIN_VERSION_PATCH)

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

/* EAN128 never throws; C++ callers see that in its type (C++11 and later;
 * older C++ gets throw(), which promises the same). */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))
#  define QUVIN_NOEXCEPT noexcept
#elif defined(__cplusplus)
#  define QUVIN_NOEXCEPT throw()
#else
#  define QUVIN_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What EAN128 accepts. */
enum {
    QUVIN_LAYOUT_CODE = 10,   /* the only layoutCode there is */
    QUVIN_DATA_LENGTH = 41,   /* characters of data, every one a digit */
    QUVIN_FINE_RESOLUTION = 600 /* the one resolution that offers the fine layout */
};
/* The accepted resolutions, as an initialiser: int32_t r[] = QUVIN_RESOLUTIONS; */
#define QUVIN_RESOLUTIONS { 300, 400, 600, 1200 }
#define QUVIN_RESOLUTION_COUNT 4

/* Result codes of EAN128. 1xx: the arguments or the data, and nothing was
 * written; 2xx: the file. The comment of each code is its meaning, in the
 * words the quvin command and every binding use. */
enum {
    RESULT_OK = 0,                    /* the file was written completely and closed */
    RESULT_BAD_LAYOUT = 101,          /* the layout code is not 10 */
    RESULT_BAD_ARGUMENT = 102,        /* an argument is not accepted */
    RESULT_BAD_DATA = 110,            /* a data pair is not two digits */
    RESULT_OPEN_FAILED = 201,         /* the file could not be created */
    RESULT_HEADER_WRITE_FAILED = 202, /* the header did not reach the file */
    RESULT_LEGEND_WRITE_FAILED = 203, /* a legend row did not reach the file */
    RESULT_BAR_WRITE_FAILED = 204     /* a bar row did not reach the file, or closing it failed */
};

/*
 * When each code is returned:
 *   101  layoutCode is not QUVIN_LAYOUT_CODE.
 *   102  data or path is null, data is not exactly 41 characters long, or
 *        resolution is not one of QUVIN_RESOLUTIONS.
 *   110  a pair of data characters (1-2, 3-4, ..., 39-40, and 41 with the
 *        check digit) is not two digits '0' to '9'.
 *   201  creating or truncating the file failed.
 *   202  the 62-byte header did not reach the file completely.
 *   203  a legend row (the bottom 25 rows, stored first) did not reach it.
 *   204  a bar row (the top 65 rows) did not reach it, or closing it failed.
 */

/*
 * Writes one bar code image to path, creating or truncating the file.
 *
 * layoutCode  must be 10.
 * data        41 digits, NUL-terminated.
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
 *
 * An open that a signal interrupts is not retried: a host whose handler was
 * installed without SA_RESTART ends the wait for a FIFO's reader that way,
 * and the call returns 201 with errno EINTR. A write interrupted after some
 * bytes goes on with the rest.
 */
QUVIN_API int32_t QUVIN_CALL EAN128(int32_t layoutCode, const char *data, const char *path,
                                    int32_t resolution, int32_t fineMode) QUVIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* QUVIN_H */
