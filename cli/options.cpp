// SPDX-License-Identifier: MIT
#include "options.h"

#include "messages.h"
#include "quvin.h"

#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char USAGE[] =
    "usage: quvin DATA OUTPUT.bmp [--resolution N] [--fine-mode N] [--mkdir] [--quiet]\n"
    "       quvin --batch LIST [--jobs N] [--resolution N] [--fine-mode N] [--mkdir] [--quiet]\n";

const char HELP[] =
    "Writes the GS1-128 bar code for (91) DATA and its check digit to OUTPUT.bmp,\n"
    "or one bar code for each line of LIST.\n"
    "\n"
    "  DATA             the 41 digits after (91), without the check digit\n"
    "  --resolution N   300 (default), 400, 600 or 1200\n"
    "  --fine-mode N    at resolution 600: 0 (default) the 300-pixel image,\n"
    "                   1 the 1200-pixel image with bar reduction,\n"
    "                   any other value the 1200-pixel image without it\n"
    "  --batch LIST     LIST is a file, or - for standard input, with one label\n"
    "                   a line: DATA, spaces or tabs, then the path to the end\n"
    "                   of the line; empty lines and lines starting with # are\n"
    "                   skipped. Failed lines are reported and the batch goes on.\n"
    "  --jobs N         with --batch: make N labels at a time (default 1;\n"
    "                   0 as many as pay off, at most 8); at most 4 work in\n"
    "                   one folder, as more only wait for each other there\n"
    "  --mkdir          create the missing folders of each path\n"
    "  --quiet          print failures only: no summary, progress or notes\n"
    "  --               ends the options (for a DATA or path starting with -)\n"
    "  -h, --help       this text\n"
    "  --version        the version\n"
    "\n"
    "A label writes only where a plain writer may; a new file, or a file with\n"
    "one link whose owner, group, mode and attributes carry over, is replaced\n"
    "only once the label is complete; anything else (a link, a second link,\n"
    "a FIFO) is written in place. - is standard output, written as it is, as\n"
    "are /dev/stdout, /dev/fd/N and /proc/self/fd/N. An interrupted batch ends\n"
    "after the labels in progress.\n"
    "Options take their value as the next argument or after '=' (--resolution=600).\n"
    "Exit status: 0 written, 1 a label failed, 2 usage error or LIST unreadable,\n"
    "128 + the signal when interrupted.\n";

// The message and the usage lines on stderr.
void usageError(const char *format, ...)
{
    // The arguments go through vmessage because a variadic function cannot pass its own `...` on
    // to message().
    std::va_list args;
    va_start(args, format);
    vmessage(format, args);
    va_end(args);
    std::fputs(USAGE, stderr);
}

// Writes `text` to stdout; EXIT_FAILED with the reason when it does not
// reach it (a full disk, a closed descriptor), as the GNU tools do.
Parsed printAndExit(const char *what, const std::string &text)
{
    std::fputs(text.c_str(), stdout);
    // fputs may only fill the buffer, so a full disk can show up first in the flush; ferror keeps
    // a failure that happened earlier, during fputs.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        message("cannot write the %s: %s", what, std::strerror(errno));
        return Parsed::EXIT_FAILED;
    }
    return Parsed::EXIT_OK;
}

// Reads a 32-bit whole number for `option`; prints why not and returns false.
bool parseInt32(const char *option, const char *text, long long low, long long high, int32_t &value)
{
    char *end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // `end != text` refuses an empty value and `*end` refuses a tail, as in "600x". strtoll skips
    // blanks at the start, so a leading space or tab is tested for separately.
    const bool number = end != text && *end == '\0' && !(*text == ' ' || *text == '\t');
    if (!number) {
        usageError("%s: '%s' is not a whole number", option, escaped(text).c_str());
        return false;
    }
    // Tested before the option's own range so that each gets its own message: --jobs 99999999999
    // stops here, --jobs 2000 at the next test.
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        usageError("%s: %s is outside the 32-bit range (-2147483648 to 2147483647)", option, text);
        return false;
    }
    if (v < low || v > high) {
        usageError("%s: %s is not %lld to %lld", option, text, low, high);
        return false;
    }
    // Reached only when every test has passed, so the cast loses nothing and a refused value
    // leaves the old one in place.
    value = static_cast<int32_t>(v);
    return true;
}

// The options without a value, besides --help and --version.
struct Switch {
    const char *name;
    bool Options::*flag;
};
// takeOption goes through this table twice: to set the flag, and to recognise a switch that was
// wrongly given a value, so a new row serves both.
const Switch SWITCHES[] = {{"--quiet", &Options::quiet}, {"--mkdir", &Options::makeFolders}};

// The options with a value: a 32-bit number from `low` to `high`, or for
// --batch (no number) a file name.
struct Valued {
    const char *name;
    int32_t Options::*number;
    long long low, high;
};
// A null `number` marks the row whose value is text; its bounds are not used. The resolution may
// be any 32-bit number here, as main checks it after parsing and ends with status 1, not with a
// usage error.
const Valued VALUED[] = {
    {"--batch", nullptr, 0, 0},
    {"--jobs", &Options::jobs, 0, 1024},
    {"--resolution", &Options::resolution, INT32_MIN, INT32_MAX},
    {"--fine-mode", &Options::fineMode, INT32_MIN, INT32_MAX},
};

// The option at argv[i] (its value may be the next argument, which `i`
// then passes): RUN to go on, or what to end with.
Parsed takeOption(int argc, char **argv, int &i, Options &options)
{
    const char *arg = argv[i];
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)
        return printAndExit("help", std::string(USAGE) + HELP);
    if (std::strcmp(arg, "--version") == 0)
        return printAndExit("version", "quvin " QUVIN_VERSION_STRING "\n");
    // The whole argument is compared, so --quiet=1 does not match here and is refused further down
    // as a switch with a value.
    for (const Switch &s : SWITCHES)
        if (std::strcmp(arg, s.name) == 0) {
            options.*s.flag = true;
            return Parsed::RUN;
        }
    // --name VALUE or --name=VALUE
    const char *equals = std::strchr(arg, '=');
    // Cut at the first '=', so --batch=a=b.txt gives the name --batch and the value a=b.txt.
    const std::string name = equals != nullptr ? std::string(arg, equals) : std::string(arg);
    const Valued *option = nullptr;
    for (const Valued &v : VALUED)
        if (name == v.name)
            option = &v;
    // Needed only to choose the message: a known switch followed by '=' is told that it takes no
    // value, anything else that it is unknown.
    bool isSwitch = name == "--help" || name == "--version";
    for (const Switch &s : SWITCHES)
        isSwitch = isSwitch || name == s.name;
    if (option == nullptr) {
        if (equals != nullptr && isSwitch)
            usageError("option '%s' takes no value", name.c_str());
        else
            usageError("unknown option '%s'", escaped(arg).c_str());
        return Parsed::USAGE_ERROR;
    }
    const char *value = equals != nullptr ? equals + 1 : nullptr;
    if (value == nullptr && i + 1 == argc) {
        usageError("option '%s' needs a value", name.c_str());
        return Parsed::USAGE_ERROR;
    }
    // The next argument is taken whatever it starts with, so --fine-mode -1 and --batch - work.
    // `i` is the caller's loop index; moving it keeps the value from being read again as an
    // argument.
    if (value == nullptr)
        value = argv[++i];
    // Only --batch needs this test; parseInt32 refuses an empty number itself.
    if (option->number == nullptr && *value == '\0') {
        usageError("option '--batch' needs a file name, or - for standard input");
        return Parsed::USAGE_ERROR;
    }
    // The pointer is kept, not a copy: it points into argv, which must outlive `options`. When an
    // option is repeated, the last value wins.
    if (option->number == nullptr)
        options.list = value;
    else if (!parseInt32(option->name, value, option->low, option->high, options.*option->number))
        return Parsed::USAGE_ERROR;
    // Remembered apart from the value, since --jobs 1 equals the default and must still be refused
    // without --batch.
    options.jobsGiven = options.jobsGiven || option->number == &Options::jobs;
    return Parsed::RUN;
}

}  // namespace

// Options and positional arguments may come in any order. `options` is filled along the way, so it
// may be partly set when the result is not RUN. The first argument that ends the run decides:
// --help after an unknown option is not reached.
Parsed parseArguments(int argc, char **argv, Options &options)
{
    const char *positional[2] = {nullptr, nullptr};
    int positionals = 0;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // Only the first -- is dropped; a later one counts as a positional argument.
        if (!optionsEnded && std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
            // A lone - does not come here: it is a positional argument, the path that stands for
            // standard output. The call may move `i` past a value.
            const Parsed parsed = takeOption(argc, argv, i, options);
            if (parsed != Parsed::RUN)
                return parsed;
        } else if (positionals == 2) {
            usageError("unexpected argument '%s'", escaped(arg).c_str());
            return Parsed::USAGE_ERROR;
        } else {
            positional[positionals++] = arg;
        }
    }
    // These combinations can be judged only after the loop, as --batch may come after the
    // arguments it conflicts with.
    if (options.list != nullptr) {
        if (positionals > 0) {
            usageError("--batch takes DATA and paths from LIST, not from the command line ('%s')",
                       escaped(positional[0]).c_str());
            return Parsed::USAGE_ERROR;
        }
        return Parsed::RUN;
    }
    if (options.jobsGiven) {
        usageError("--jobs goes with --batch");
        return Parsed::USAGE_ERROR;
    }
    // More than two were refused in the loop, so past this test both slots are filled.
    if (positionals < 2) {
        usageError(positionals == 0 ? "DATA and OUTPUT.bmp are missing" : "OUTPUT.bmp is missing");
        return Parsed::USAGE_ERROR;
    }
    // Both point into argv, like the list name. DATA is not checked here.
    options.data = positional[0];
    options.path = positional[1];
    return Parsed::RUN;
}
