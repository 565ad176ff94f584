// SPDX-License-Identifier: MIT
// quvin: renders GS1-128 bar codes to BMP files through the shared library's
// EAN128, one from the command line or one per line of a list.
//
//   quvin DATA OUTPUT.bmp [--resolution N] [--fine-mode N]
//   quvin --batch LIST [--resolution N] [--fine-mode N]
//
// Exit status: 0 every file written (and nothing printed for a single
// label), 1 a label failed (one line on stderr for each, naming the path,
// the result code and what was wrong), 2 usage error or a list that cannot
// be read.
//
// The library reports only a result code; the details printed with it (the
// length of the data, the pair that is not valid, the system's reason for a
// file error) are worked out here from the arguments and from errno
// (GetLastError() on Windows), which the library leaves as the failing
// system call set it.
#include "quvin.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char USAGE[] =
    "usage: quvin DATA OUTPUT.bmp [--resolution N] [--fine-mode N]\n"
    "       quvin --batch LIST [--resolution N] [--fine-mode N]\n";

const char HELP[] =
    "Writes the GS1-128 bar code for (91) DATA and its check digit to OUTPUT.bmp,\n"
    "or one bar code for each line of LIST.\n"
    "\n"
    "  DATA             41 characters, digits in normal use\n"
    "  --resolution N   300 (default), 400, 600 or 1200\n"
    "  --fine-mode N    at resolution 600: 0 (default) the 300-pixel image,\n"
    "                   1 the 1200-pixel image with bar reduction,\n"
    "                   any other value the 1200-pixel image without it\n"
    "  --batch LIST     LIST is a file, or - for standard input, with one label\n"
    "                   a line: DATA, spaces or tabs, then the path to the end\n"
    "                   of the line; empty lines and lines starting with # are\n"
    "                   skipped. Failed lines are reported and the batch goes on.\n"
    "  --               ends the options (for a DATA or path starting with -)\n"
    "  -h, --help       this text\n"
    "  --version        the version\n"
    "\n"
    "Options take their value as the next argument or after '=' (--resolution=600).\n"
    "Exit status: 0 written, 1 a label failed, 2 usage error or LIST unreadable.\n";

/*---- Messages ----*/

void vmessage(const char *format, std::va_list args)
{
    std::fputs("quvin: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
}

// "quvin: " and the message, on a line of its own on stderr.
void message(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    vmessage(format, args);
    va_end(args);
}

// The message and the usage lines; returns the exit status of a usage error.
int usageError(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    vmessage(format, args);
    va_end(args);
    std::fputs(USAGE, stderr);
    return 2;
}

// What a result code means, in a few words.
const char *meaning(int32_t code)
{
    switch (code) {
    case RESULT_BAD_LAYOUT: return "the layout code is not 10";
    case RESULT_BAD_ARGUMENT: return "an argument is not accepted";
    case RESULT_BAD_DATA: return "the data are not valid";
    case RESULT_OPEN_FAILED: return "the file could not be created";
    case RESULT_HEADER_WRITE_FAILED: return "the header did not reach the file";
    case RESULT_LEGEND_WRITE_FAILED: return "a legend row did not reach the file";
    case RESULT_BAR_WRITE_FAILED: return "a bar row did not reach the file, or closing it failed";
    default: return "an unknown result code";
    }
}

// `c` for a message: itself when printable, else \xNN.
std::string shown(char c)
{
    char text[8];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F)
        std::snprintf(text, sizeof text, "%c", c);
    else
        std::snprintf(text, sizeof text, "\\x%02X", byte);
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isControlLetter(char c) { return c == 'F' || c == 'H' || c == 'P' || c == 'S'; }

constexpr size_t DATA_LENGTH = 41;

// Why the library refused DATA with 102 or 110, from the rules it applies,
// in their order: 102 for a length other than 41, then for a resolution it
// does not take; 110 for the first pair of characters that is neither two
// digits nor a pair starting with F, H, P or S. The last character pairs
// with the check digit, which is always a digit. "" when nothing explains
// the code.
std::string refusal(int32_t code, const char *data, int32_t resolution)
{
    char text[160];
    const size_t length = std::strlen(data);
    if (code == RESULT_BAD_ARGUMENT) {
        if (length != DATA_LENGTH)
            std::snprintf(text, sizeof text, "DATA is %lu characters long, not 41",
                          static_cast<unsigned long>(length));
        else if (resolution != 300 && resolution != 400 && resolution != 600 && resolution != 1200)
            std::snprintf(text, sizeof text, "resolution %ld is not 300, 400, 600 or 1200",
                          static_cast<long>(resolution));
        else
            return "";
        return text;
    }
    if (code != RESULT_BAD_DATA || length != DATA_LENGTH)
        return "";
    for (size_t i = 0; i + 1 < DATA_LENGTH; i += 2) {
        if (isControlLetter(data[i]) || (isDigit(data[i]) && isDigit(data[i + 1])))
            continue;
        std::snprintf(text, sizeof text,
                      "characters %lu and %lu of DATA (%s%s) are neither two digits nor a pair "
                      "starting with F, H, P or S",
                      static_cast<unsigned long>(i + 1), static_cast<unsigned long>(i + 2),
                      shown(data[i]).c_str(), shown(data[i + 1]).c_str());
        return text;
    }
    const char last = data[DATA_LENGTH - 1];
    if (isDigit(last) || isControlLetter(last))
        return "";
    std::snprintf(text, sizeof text, "character 41 of DATA (%s) is neither a digit nor F, H, P or S",
                  shown(last).c_str());
    return text;
}

// The system's words for the error the library left after a 2xx result;
// "" when there is none.
#ifdef _WIN32
using SystemError = DWORD;
SystemError lastSystemError() { return GetLastError(); }
std::string systemReason(SystemError error)
{
    char text[256];
    if (error == 0 || FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                     error, 0, text, sizeof text, nullptr) == 0)
        return "";
    std::string reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}
#else
using SystemError = int;
SystemError lastSystemError() { return errno; }
std::string systemReason(SystemError error) { return error == 0 ? "" : std::strerror(error); }
#endif

// Prints `prefix` and what went wrong with `path`:
//   PREFIX: cannot VERB PATH: error NNN (meaning)[: reason]
// The reason is the system's for 2xx, the refused argument for 1xx.
void reportFailure(const char *prefix, const char *verb, const char *path, int32_t code,
                   const std::string &reason)
{
    std::fprintf(stderr, "%s: cannot %s %s: error %ld (%s)%s%s\n", prefix, verb, path,
                 static_cast<long>(code), meaning(code), reason.empty() ? "" : ": ", reason.c_str());
}

// The detail of a failed EAN128 call; `error` is the system error read right
// after it.
std::string failureReason(int32_t code, const char *data, int32_t resolution, SystemError error)
{
    return code >= 200 ? systemReason(error) : refusal(code, data, resolution);
}

/*---- Options ----*/

struct Options {
    const char *data = nullptr;
    const char *path = nullptr;
    const char *list = nullptr;  // --batch
    int32_t resolution = 300;
    int32_t fineMode = 0;
};

// Reads a 32-bit whole number for `option`; prints why not and returns false.
bool parseInt32(const char *option, const char *text, int32_t &value)
{
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    const bool number = end != text && *end == '\0' && !(*text == ' ' || *text == '\t');
    if (!number) {
        usageError("%s: '%s' is not a whole number", option, text);
        return false;
    }
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        usageError("%s: %s is outside the 32-bit range (-2147483648 to 2147483647)", option, text);
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

enum class Parsed { RUN, DONE, USAGE_ERROR };

// Fills `options` from the arguments; DONE after --help or --version.
Parsed parseArguments(int argc, char **argv, Options &options)
{
    const char *positional[2] = {nullptr, nullptr};
    int positionals = 0;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const bool isOption = !optionsEnded && arg[0] == '-' && arg[1] != '\0';
        if (!isOption) {
            if (positionals == 2) {
                usageError("unexpected argument '%s'", arg);
                return Parsed::USAGE_ERROR;
            }
            positional[positionals++] = arg;
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::fputs(USAGE, stdout);
            std::fputs(HELP, stdout);
            return Parsed::DONE;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::puts("quvin " QUVIN_VERSION_STRING);
            return Parsed::DONE;
        }
        // --name VALUE or --name=VALUE
        const char *equals = std::strchr(arg, '=');
        const std::string name = equals != nullptr ? std::string(arg, equals) : std::string(arg);
        const bool takesValue = name == "--resolution" || name == "--fine-mode" || name == "--batch";
        if (!takesValue) {
            if (equals != nullptr && (name == "--help" || name == "--version"))
                usageError("option '%s' takes no value", name.c_str());
            else
                usageError("unknown option '%s'", arg);
            return Parsed::USAGE_ERROR;
        }
        const char *value = equals != nullptr ? equals + 1 : nullptr;
        if (value == nullptr) {
            if (i + 1 == argc) {
                usageError("option '%s' needs a value", name.c_str());
                return Parsed::USAGE_ERROR;
            }
            value = argv[++i];
        }
        if (name == "--batch") {
            if (*value == '\0') {
                usageError("option '--batch' needs a file name, or - for standard input");
                return Parsed::USAGE_ERROR;
            }
            options.list = value;
        } else if (!parseInt32(name.c_str(), value,
                               name == "--resolution" ? options.resolution : options.fineMode)) {
            return Parsed::USAGE_ERROR;
        }
    }
    if (options.list != nullptr) {
        if (positionals > 0) {
            usageError("--batch takes DATA and paths from LIST, not from the command line ('%s')",
                       positional[0]);
            return Parsed::USAGE_ERROR;
        }
        return Parsed::RUN;
    }
    if (positionals < 2) {
        usageError(positionals == 0 ? "DATA and OUTPUT.bmp are missing" : "OUTPUT.bmp is missing");
        return Parsed::USAGE_ERROR;
    }
    options.data = positional[0];
    options.path = positional[1];
    return Parsed::RUN;
}

/*---- One label ----*/

int runSingle(const Options &o)
{
    const int32_t code = EAN128(10, o.data, o.path, o.resolution, o.fineMode);
    if (code == RESULT_OK)
        return 0;
    const SystemError error = lastSystemError();
    reportFailure("quvin", code == RESULT_OPEN_FAILED ? "create" : "write", o.path, code,
                  failureReason(code, o.data, o.resolution, error));
    return 1;
}

/*---- Batch ----*/

#ifdef _WIN32
bool isTerminal(std::FILE *f) { return _isatty(_fileno(f)) != 0; }
bool isRegularFile(std::FILE *f)
{
    struct _stat64 st;
    return _fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}
#else
bool isTerminal(std::FILE *f) { return ::isatty(::fileno(f)) != 0; }
bool isRegularFile(std::FILE *f)
{
    struct stat st;
    return ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode);
}
#endif

// One line of the list at a time, without its line feed; a line may hold
// any bytes, NUL included. Returns false at the end or on a read error.
class LineReader {
public:
    explicit LineReader(std::FILE *in) : in_(in) {}
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;
#ifdef _WIN32
    bool next(std::string &line)
    {
        line.clear();
        int c;
        while ((c = std::fgetc(in_)) != EOF && c != '\n')
            line += static_cast<char>(c);
        return c == '\n' || !line.empty();
    }
#else
    ~LineReader() { std::free(buffer_); }
    bool next(std::string &line)
    {
        const ssize_t n = ::getline(&buffer_, &capacity_, in_);
        if (n < 0)
            return false;
        line.assign(buffer_, static_cast<size_t>(n));
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return true;
    }

private:
    char *buffer_ = nullptr;
    size_t capacity_ = 0;
#endif
private:
    std::FILE *in_;
};

// What a line of the list is.
enum class LineKind { SKIPPED, LABEL, MALFORMED };

// Classifies `line` (its CR, if any, is dropped first). For a label, cuts it
// into `data` and `path` by writing a NUL after DATA; for a malformed line,
// `why` says what is wrong.
LineKind splitLine(std::string &line, const char *&data, const char *&path, const char *&why)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t") == std::string::npos)
        return LineKind::SKIPPED;
    if (line.find('\0') != std::string::npos) {
        why = "the line holds a NUL byte";
        return LineKind::MALFORMED;
    }
    const size_t gap = line.find_first_of(" \t");
    if (gap == 0) {
        why = "the line starts with a space or tab, not with DATA";
        return LineKind::MALFORMED;
    }
    const size_t start = gap == std::string::npos ? gap : line.find_first_not_of(" \t", gap);
    if (start == std::string::npos) {
        why = "no path after the data";
        return LineKind::MALFORMED;
    }
    line[gap] = '\0';
    data = line.c_str();
    path = line.c_str() + start;
    return LineKind::LABEL;
}

// The one-line progress indicator: shown on a terminal only, once the batch
// has run for a second, refreshed four times a second. `total` is -1 when
// the list's length is not known beforehand (a pipe).
class Progress {
public:
    using Clock = std::chrono::steady_clock;

    Progress(bool enabled, long total) : enabled_(enabled), total_(total), start_(Clock::now()) {}

    void update(long done)
    {
        if (!enabled_)
            return;
        const Clock::time_point now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) || (shown_ && now - last_ < std::chrono::milliseconds(250)))
            return;
        if (total_ >= 0)
            std::fprintf(stderr, "\rquvin: %ld / %ld labels\x1b[K", done, total_);
        else
            std::fprintf(stderr, "\rquvin: %ld labels\x1b[K", done);
        shown_ = true;
        last_ = now;
    }

    // Clears the indicator, before another line is printed.
    void clear()
    {
        if (shown_)
            std::fputs("\r\x1b[K", stderr);
        shown_ = false;
    }

private:
    bool enabled_;
    long total_;
    Clock::time_point start_, last_;
    bool shown_ = false;
};

// The labels of a list that is a regular file, counted ahead of the batch;
// the file is left where it was. -1 when it cannot be counted.
long countLabels(std::FILE *in)
{
    const long start = std::ftell(in);
    if (start < 0)
        return -1;
    long labels = 0;
    {
        LineReader reader(in);
        std::string line;
        const char *data, *path, *why;
        while (reader.next(line))
            if (splitLine(line, data, path, why) != LineKind::SKIPPED)
                ++labels;
    }
    const bool failed = std::ferror(in) != 0;
    std::clearerr(in);
    if (std::fseek(in, start, SEEK_SET) != 0 || failed)
        return -1;
    return labels;
}

int runBatch(const Options &o)
{
    const bool standardInput = std::strcmp(o.list, "-") == 0;
    const char *listName = standardInput ? "(standard input)" : o.list;
    std::FILE *in = standardInput ? stdin : std::fopen(o.list, "rb");
    if (in == nullptr) {
        message("cannot read %s: %s", o.list, std::strerror(errno));
        return 2;
    }
    const bool terminal = isTerminal(stderr);
    Progress progress(terminal, terminal && isRegularFile(in) ? countLabels(in) : -1);

    long lineNumber = 0, written = 0, failed = 0;
    std::string line;
    char prefix[64 + 4096];
    bool readError = false;
    {
        LineReader reader(in);
        while (reader.next(line)) {
            ++lineNumber;
            const char *data = nullptr, *path = nullptr, *why = nullptr;
            const LineKind kind = splitLine(line, data, path, why);
            if (kind == LineKind::SKIPPED)
                continue;
            if (kind == LineKind::LABEL) {
                const int32_t code = EAN128(10, data, path, o.resolution, o.fineMode);
                if (code == RESULT_OK) {
                    ++written;
                } else {
                    const SystemError error = lastSystemError();
                    ++failed;
                    progress.clear();
                    std::snprintf(prefix, sizeof prefix, "%s:%ld", listName, lineNumber);
                    reportFailure(prefix, "write", path, code, failureReason(code, data, o.resolution, error));
                }
            } else {
                ++failed;
                progress.clear();
                std::fprintf(stderr, "%s:%ld: %s\n", listName, lineNumber, why);
            }
            progress.update(written + failed);
        }
        readError = std::ferror(in) != 0;
    }
    const int readErrno = errno;
    if (!standardInput)
        std::fclose(in);
    progress.clear();
    if (readError)
        message("cannot read %s: %s", o.list, std::strerror(readErrno));
    std::fprintf(stderr, "%ld written, %ld failed\n", written, failed);
    return readError ? 2 : failed > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // The command owns its process: a file-size limit or a closed pipe ends
    // in a message and exit status 1 (the library copes with these signals
    // in any host; here they are also kept from ending the command while it
    // prints).
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    Options options;
    switch (parseArguments(argc, argv, options)) {
    case Parsed::DONE: return 0;
    case Parsed::USAGE_ERROR: return 2;
    case Parsed::RUN: break;
    }
    return options.list != nullptr ? runBatch(options) : runSingle(options);
}
