// SPDX-License-Identifier: MIT
// quvin for C++17: EAN128 as one call that throws on failure.
//
//   quvin::ean128(data, path);                  // standard layout, 300
//   quvin::ean128(data, path, 600, 1);          // fine layout, bar reduction
//
// Every result other than 0 becomes an exception: quvin::argument_error for
// 101, 102 and 110 (nothing was written), quvin::write_error for 201 to 204
// (the file could not be created or written in full), both derived from
// quvin::error, which carries the result code and, for 2xx, the system's
// error (errno on POSIX, GetLastError() on Windows) as a std::error_code.
// The message names the code, its meaning and, for 2xx, the path and the
// system's reason:
//
//   EAN128 returned 201 (the file could not be created): labels/x.bmp: No such file or directory
//
// The header links with the library (quvin::quvin in CMake, quvin in
// pkg-config); like EAN128 itself, quvin::ean128 may be called from any
// number of threads at once.
#ifndef QUVIN_HPP
#define QUVIN_HPP

#include "quvin.h"

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#ifdef _WIN32
// The one Windows call the header needs, declared as <windows.h> declares
// it, so that including the header brings in none of <windows.h>'s macros.
extern "C" __declspec(dllimport) unsigned long __stdcall GetLastError(void);
#endif

namespace quvin {

// The meaning of a result code of EAN128, or "an unknown result code".
constexpr const char *meaning(int code) noexcept
{
    switch (code) {
    case RESULT_OK: return "the file was written completely and closed";
    case RESULT_BAD_LAYOUT: return "the layout code is not 10";
    case RESULT_BAD_ARGUMENT: return "an argument is not accepted";
    case RESULT_BAD_DATA: return "a data pair is not two digits";
    case RESULT_OPEN_FAILED: return "the file could not be created";
    case RESULT_HEADER_WRITE_FAILED: return "the header did not reach the file";
    case RESULT_LEGEND_WRITE_FAILED: return "a legend row did not reach the file";
    case RESULT_BAR_WRITE_FAILED: return "a bar row did not reach the file, or closing it failed";
    default: return "an unknown result code";
    }
}

// Any result of EAN128 other than 0.
class error : public std::runtime_error {
public:
    error(int code, std::error_code reason, const std::string &message)
        : std::runtime_error(message), code_(code), reason_(reason)
    {
    }

    // The result code of EAN128: 101 to 204.
    int code() const noexcept { return code_; }
    // For 201 to 204 the system's error of the call that failed (compare it
    // with std::errc, e.g. std::errc::no_such_file_or_directory); empty for
    // 1xx.
    std::error_code reason() const noexcept { return reason_; }

private:
    int code_;
    std::error_code reason_;
};

// 101, 102 or 110: the arguments or the data were refused and no file was
// touched.
class argument_error : public error {
public:
    using error::error;
};

// 201 to 204: the file could not be created or did not receive every byte.
// After 202 to 204 the file holds what reached it.
class write_error : public error {
public:
    write_error(int code, std::error_code reason, const std::string &message,
                std::filesystem::path path)
        : error(code, reason, message), path_(std::move(path))
    {
    }

    // The path given to ean128.
    const std::filesystem::path &path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

namespace detail {

inline std::string message(int code, const std::string &tail)
{
    return "EAN128 returned " + std::to_string(code) + " (" + meaning(code) + ")" + tail;
}

// The exception for a result other than 0: reason is the system's error
// read right after the call, file the path as the library got it.
inline void raise(int code, std::error_code reason, const std::filesystem::path &path,
                  const std::string &file)
{
    if (code == RESULT_OK)
        return;
    if (code < 200)
        throw argument_error(code, std::error_code(), message(code, ""));
    throw write_error(code, reason, message(code, ": " + file + ": " + reason.message()), path);
}

}  // namespace detail

// Writes the bar code of (91), the 41 data digits and their check digit to
// path, creating or truncating the file. resolution is 300, 400, 600 or
// 1200; at 600, fineMode 1 gives the fine 1200-pixel image with bar
// reduction, any other nonzero value the fine image without it. Returns
// when the file is complete and closed; throws argument_error or
// write_error otherwise.
//
// On Windows the library reads the path in the ANSI code page; the path is
// passed as path.string(), which MinGW's library converts to UTF-8: keep
// paths to ASCII there.
inline void ean128(std::string_view data, const std::filesystem::path &path, int resolution = 300,
                   int fineMode = 0)
{
    // Data of any other length is refused by the library itself; one more
    // character than it takes is enough for that.
    char terminated[QUVIN_DATA_LENGTH + 2] = {};
    const std::size_t kept = data.size() < sizeof terminated - 1 ? data.size() : sizeof terminated - 1;
    data.copy(terminated, kept);

    const std::string file = path.string();
    // A NUL inside the path would end it early, at another file.
    if (file.find('\0') != std::string::npos)
        throw argument_error(RESULT_BAD_ARGUMENT, std::error_code(),
                             detail::message(RESULT_BAD_ARGUMENT, ""));

    const int32_t code = EAN128(QUVIN_LAYOUT_CODE, terminated, file.c_str(),
                                static_cast<int32_t>(resolution), static_cast<int32_t>(fineMode));
#ifdef _WIN32
    const std::error_code reason(static_cast<int>(GetLastError()), std::system_category());
#else
    const std::error_code reason(errno, std::generic_category());
#endif
    detail::raise(code, reason, path, file);
}

// A null pointer as data is refused as the library refuses it, with 102.
inline void ean128(const char *data, const std::filesystem::path &path, int resolution = 300,
                   int fineMode = 0)
{
    if (data == nullptr)
        throw argument_error(RESULT_BAD_ARGUMENT, std::error_code(),
                             detail::message(RESULT_BAD_ARGUMENT, ""));
    ean128(std::string_view(data), path, resolution, fineMode);
}

// nullptr (or 0) is not data.
void ean128(std::nullptr_t, const std::filesystem::path &, int = 300, int = 0) = delete;

}  // namespace quvin

#endif  // QUVIN_HPP
