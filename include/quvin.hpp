// SPDX-License-Identifier: MIT
// quvin for C++17: EAN128 as one call that throws on failure.
//
//   quvin::ean128(data, path);                  // standard layout, 300
//   quvin::ean128(data, path, 600, 1);          // fine layout, bar reduction
//
//   std::vector<unsigned char> bmp = quvin::render(data);   // the file's bytes
//
// Every result other than 0 becomes an exception: quvin::argument_error for
// 101, 102 and 110 (nothing was written), quvin::write_error for 201 to 204
// (the file could not be created or written in full), both derived from
// quvin::error, which carries the result code and, for 2xx, the system's
// error (errno on POSIX, GetLastError() on Windows) as a std::error_code.
// An argument error says what is wrong in the words of the quvin command,
// and is thrown before the library is called; a write error names the code,
// its meaning, the path and the system's reason:
//
//   DATA is 40 characters long, not 41 (error 102: an argument is not accepted)
//   EAN128 returned 201 (the file could not be created): labels/x.bmp: No such file or directory
//
// The header links with the library (quvin::quvin in CMake, quvin in
// pkg-config); like EAN128 itself, quvin::ean128 may be called from any
// number of threads at once.
#ifndef QUVIN_HPP
#define QUVIN_HPP

#if !(__cplusplus >= 201703L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201703L))
#  error "quvin.hpp needs C++17"
#else

#include "quvin.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifdef _WIN32
#  include <atomic>
#  include <chrono>
#  include <fcntl.h>
#  include <io.h>
#  include <process.h>
#  include <random>
#  include <thread>
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#  ifdef __linux__
#    include <sys/mman.h>
#  endif
#endif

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

// What an argument error says, in the quvin command's words; each text is
// followed by " (error CODE: MEANING)".
namespace refusal_text {
constexpr const char *nul = " holds a NUL at character ";     // "DATA" or "PATH" before it
constexpr const char *null_data = "DATA is a null pointer";
constexpr const char *length = " characters long, not ";      // "DATA is N" before it
constexpr const char *pasted = "; DATA is the 41 digits after (91), without the check digit: "
                               "quvin adds the (91) and the check digit";
constexpr const char *resolution = " is not ";                // "resolution R" before it
constexpr const char *pair = " are not two digits";           // "characters I and J of DATA (XY)"
constexpr const char *last = " is not a digit";               // "character 41 of DATA (X)"
}  // namespace refusal_text

inline std::string message(int code, const std::string &tail)
{
    return "EAN128 returned " + std::to_string(code) + " (" + meaning(code) + ")" + tail;
}

inline argument_error refused(int code, const std::string &why)
{
    return argument_error(code, std::error_code(),
                          why + " (error " + std::to_string(code) + ": " + meaning(code) + ")");
}

inline bool digit(char c) { return c >= '0' && c <= '9'; }

// Characters of DATA as the command shows them: control characters (and the
// C1 controls in UTF-8) as escapes.
inline std::string shown(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto escape = [&](unsigned char b) {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        };
        if (byte == '\r')
            out += "\\r";
        else if (byte == '\n')
            out += "\\n";
        else if (byte == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            escape(byte);
        else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            escape(byte);
            escape(static_cast<unsigned char>(text[++i]));
        } else
            out += text[i];
    }
    return out;
}

// Throws the argument error EAN128 returns for a resolution it does not take.
inline void check_resolution(int resolution)
{
    const std::int32_t accepted[] = QUVIN_RESOLUTIONS;
    for (const std::int32_t r : accepted)
        if (r == resolution)
            return;
    std::string list;
    for (int i = 0; i < QUVIN_RESOLUTION_COUNT; ++i)
        list += (i == 0 ? "" : i + 1 == QUVIN_RESOLUTION_COUNT ? " or " : ", ") + std::to_string(accepted[i]);
    throw refused(RESULT_BAD_ARGUMENT, "resolution " + std::to_string(resolution) + refusal_text::resolution + list);
}

// Throws the argument error EAN128 would return for these arguments, naming
// the first of: a NUL, the length of the data, the resolution, the first
// pair that is not two digits.
inline void check(std::string_view data, std::string_view path, int resolution)
{
    using namespace refusal_text;
    if (const auto at = data.find('\0'); at != std::string_view::npos)
        throw refused(RESULT_BAD_ARGUMENT, "DATA" + std::string(nul) + std::to_string(at + 1));
    if (const auto at = path.find('\0'); at != std::string_view::npos)
        throw refused(RESULT_BAD_ARGUMENT, "PATH" + std::string(nul) + std::to_string(at + 1));
    const std::size_t n = data.size();
    if (n != QUVIN_DATA_LENGTH) {
        bool digits = true;
        for (const char c : data)
            digits = digits && digit(c);
        // The whole element string pasted: "(91)" or "91" with the check
        // digit, or the data with a check digit.
        const bool whole = data.substr(0, 4) == "(91)" ||
                           (n == QUVIN_DATA_LENGTH + 3 && digits && data.substr(0, 2) == "91") ||
                           (n == QUVIN_DATA_LENGTH + 1 && digits);
        throw refused(RESULT_BAD_ARGUMENT, "DATA is " + std::to_string(n) + length +
                                               std::to_string(QUVIN_DATA_LENGTH) + (whole ? pasted : ""));
    }
    check_resolution(resolution);
    for (std::size_t i = 0; i + 1 < QUVIN_DATA_LENGTH; i += 2)
        if (!digit(data[i]) || !digit(data[i + 1]))
            throw refused(RESULT_BAD_DATA, "characters " + std::to_string(i + 1) + " and " + std::to_string(i + 2) +
                                               " of DATA (" + shown(data.substr(i, 2)) + ")" + pair);
    if (!digit(data[QUVIN_DATA_LENGTH - 1]))
        throw refused(RESULT_BAD_DATA, "character " + std::to_string(QUVIN_DATA_LENGTH) + " of DATA (" +
                                           shown(data.substr(QUVIN_DATA_LENGTH - 1, 1)) + ")" + last);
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

// The system's error of the last failed call on this thread.
inline std::error_code last_error()
{
#ifdef _WIN32
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
#else
    return std::error_code(errno, std::generic_category());
#endif
}

// EAN128 on arguments already checked; throws on any result but 0.
inline void write(std::string_view data, const std::filesystem::path &path, const std::string &file,
                  int resolution, int fineMode)
{
    const std::string terminated(data);
    const int32_t code = EAN128(QUVIN_LAYOUT_CODE, terminated.c_str(), file.c_str(),
                                static_cast<int32_t>(resolution), static_cast<int32_t>(fineMode));
    const std::error_code reason = last_error();
    raise(code, reason, path, file);
}

// A file descriptor closed when it goes out of scope.
struct descriptor {
    int fd;
    ~descriptor()
    {
        if (fd >= 0) {
#ifdef _WIN32
            ::_close(fd);
#else
            ::close(fd);
#endif
        }
    }
};

// Every byte of the file open as fd, from its start.
inline std::vector<unsigned char> read_all(int fd, const std::string &name)
{
    std::vector<unsigned char> bytes;
    unsigned char block[16384];
    for (;;) {
#ifdef _WIN32
        const int got = ::_read(fd, block, sizeof block);
#else
        const ssize_t got = ::read(fd, block, sizeof block);
#endif
        if (got == 0)
            return bytes;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const std::error_code reason(errno, std::generic_category());
            throw write_error(RESULT_OPEN_FAILED, reason,
                              message(RESULT_OPEN_FAILED, ": " + name + ": " + reason.message()), name);
        }
        bytes.insert(bytes.end(), block, block + got);
    }
}

inline write_error temporary_error(const std::string &what)
{
    const std::error_code reason(errno, std::generic_category());
    return write_error(RESULT_OPEN_FAILED, reason,
                       message(RESULT_OPEN_FAILED, ": " + what + ": " + reason.message()), what);
}

}  // namespace detail

// Writes the bar code of (91), the 41 data digits and their check digit to
// path, creating or truncating the file. resolution is 300, 400, 600 or
// 1200; at 600, fineMode 1 gives the fine 1200-pixel image with bar
// reduction, any other nonzero value the fine image without it. Returns
// when the file is complete and closed; throws argument_error or
// write_error otherwise. Arguments that EAN128 would refuse, and a NUL in
// the data or the path, are refused before the library is called.
//
// On Windows the library reads the path in the ANSI code page; the path is
// passed as path.string(), which MinGW's library converts to UTF-8: keep
// paths to ASCII there.
inline void ean128(std::string_view data, const std::filesystem::path &path, int resolution = 300,
                   int fineMode = 0)
{
    const std::string file = path.string();
    detail::check(data, file, resolution);
    detail::write(data, path, file, resolution, fineMode);
}

// A null pointer as data is refused as the library refuses it, with 102.
inline void ean128(const char *data, const std::filesystem::path &path, int resolution = 300,
                   int fineMode = 0)
{
    if (data == nullptr)
        throw detail::refused(RESULT_BAD_ARGUMENT, detail::refusal_text::null_data);
    ean128(std::string_view(data), path, resolution, fineMode);
}

// nullptr (or 0) is not data.
void ean128(std::nullptr_t, const std::filesystem::path &, int = 300, int = 0) = delete;

// The bytes of the file ean128 writes for the same arguments, made in
// memory: the library writes a private temporary (an anonymous memory file
// on Linux, elsewhere a file in the temporary folder, removed before the
// call returns; on Windows it is opened for reading deleted-on-close), and
// nothing is left behind, whatever the outcome. Argument errors are thrown
// before any temporary is made. Safe from any number of threads at once.
inline std::vector<unsigned char> render(std::string_view data, int resolution = 300, int fineMode = 0)
{
    detail::check(data, "", resolution);
#if defined(__linux__)
    const detail::descriptor memory{::memfd_create("quvin-label", MFD_CLOEXEC)};
    if (memory.fd < 0)
        throw detail::temporary_error("memfd_create");
    // The library opens the memory file by its name in /proc and writes it
    // through a descriptor of its own; it is read back through this one.
    const std::string file = "/proc/self/fd/" + std::to_string(memory.fd);
    detail::write(data, file, file, resolution, fineMode);
    return detail::read_all(memory.fd, file);
#elif defined(_WIN32)
    // A name no other call uses: the process, the thread, a counter and a
    // random number.
    static std::atomic<unsigned long long> counter{0};
    std::random_device entropy;
    const auto thread = std::hash<std::thread::id>()(std::this_thread::get_id());
    const std::filesystem::path temporary =
        std::filesystem::temp_directory_path() /
        ("quvin-" + std::to_string(::_getpid()) + "-" + std::to_string(thread % 100000) + "-" +
         std::to_string(++counter) + "-" + std::to_string(entropy()) + ".bmp");
    const std::string file = temporary.string();
    struct remover {
        const std::filesystem::path &target;
        ~remover()
        {
            std::error_code ignored;
            std::filesystem::remove(target, ignored);
        }
    } removed{temporary};
    detail::write(data, temporary, file, resolution, fineMode);
    // Deleted on close: gone when the descriptor is closed, even should the
    // remover fail.
    const detail::descriptor written{::_open(file.c_str(), _O_RDONLY | _O_BINARY | _O_TEMPORARY)};
    if (written.fd < 0)
        throw detail::temporary_error(file);
    return detail::read_all(written.fd, file);
#else
    std::string name = std::filesystem::temp_directory_path().string() + "/quvin-XXXXXX";
    const detail::descriptor made{::mkstemp(name.data())};
    if (made.fd < 0)
        throw detail::temporary_error(name);
    struct remover {
        const std::string &target;
        ~remover() { ::unlink(target.c_str()); }
    } removed{name};
    detail::write(data, name, name, resolution, fineMode);
    return detail::read_all(made.fd, name);
#endif
}

}  // namespace quvin

#endif  // C++17
#endif  // QUVIN_HPP
