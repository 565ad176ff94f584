// quvin: renders one GS1-128 bar code to a BMP file through the shared
// library's EAN128.
//
//   quvin DATA OUTPUT.bmp [--resolution N] [--fine-mode N]
//
// Exit status: 0 written, 1 the library returned an error (one line on
// stderr says which), 2 usage error.
#include "quvin.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char USAGE[] = "usage: quvin DATA OUTPUT.bmp [--resolution N] [--fine-mode N]\n";

const char HELP[] =
    "Writes the GS1-128 bar code for (91) DATA and its check digit to OUTPUT.bmp.\n"
    "\n"
    "  DATA             41 characters, digits in normal use\n"
    "  --resolution N   300 (default), 400, 600 or 1200\n"
    "  --fine-mode N    at resolution 600: 0 (default) the 300-pixel image,\n"
    "                   1 the 1200-pixel image with bar reduction,\n"
    "                   any other value the 1200-pixel image without it\n"
    "\n"
    "Exit status: 0 written, 1 the library reported an error, 2 usage error.\n";

int usageError(const char *message)
{
    if (message != nullptr)
        std::fprintf(stderr, "quvin: %s\n", message);
    std::fputs(USAGE, stderr);
    return 2;
}

bool parseInt32(const char *text, int32_t &value)
{
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

const char *describe(int32_t code)
{
    switch (code) {
    case RESULT_BAD_LAYOUT: return "RESULT_BAD_LAYOUT: the layout code must be 10";
    case RESULT_BAD_ARGUMENT:
        return "RESULT_BAD_ARGUMENT: the data must be exactly 41 characters and the resolution "
               "300, 400, 600 or 1200";
    case RESULT_BAD_DATA:
        return "RESULT_BAD_DATA: each pair of data characters must be two digits";
    case RESULT_OPEN_FAILED: return "RESULT_OPEN_FAILED: the output file could not be created";
    case RESULT_HEADER_WRITE_FAILED:
        return "RESULT_HEADER_WRITE_FAILED: the file header could not be written";
    case RESULT_LEGEND_WRITE_FAILED:
        return "RESULT_LEGEND_WRITE_FAILED: the legend rows could not be written";
    case RESULT_BAR_WRITE_FAILED:
        return "RESULT_BAR_WRITE_FAILED: the bar rows could not be written or the file not closed";
    default: return "unknown result code";
    }
}

}  // namespace

int main(int argc, char **argv)
{
    const char *positional[2] = {nullptr, nullptr};
    int positionals = 0;
    int32_t resolution = 300;
    int32_t fineMode = 0;

    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(USAGE, stdout);
            std::fputs(HELP, stdout);
            return 0;
        }
        int32_t *option = std::strcmp(arg, "--resolution") == 0  ? &resolution
                          : std::strcmp(arg, "--fine-mode") == 0 ? &fineMode
                                                                 : nullptr;
        if (option != nullptr) {
            if (i + 1 == argc)
                return usageError("an option needs a value");
            if (!parseInt32(argv[++i], *option))
                return usageError("an option's value must be a whole number");
            continue;
        }
        if (arg[0] == '-' && arg[1] == '-')
            return usageError("unknown option");
        if (positionals == 2)
            return usageError("too many arguments");
        positional[positionals++] = arg;
    }
    if (positionals != 2)
        return usageError(nullptr);

    const int32_t code = EAN128(10, positional[0], positional[1], resolution, fineMode);
    if (code == RESULT_OK)
        return 0;
    std::fprintf(stderr, "quvin: error %d, %s\n", static_cast<int>(code), describe(code));
    return 1;
}
