// SPDX-License-Identifier: MIT
#include "messages.h"

#include "quvin.h"
#include "quvin.hpp"

#include <cstdio>

// The caller starts `args` and ends it: message() and usageError() both hand theirs on this way.
void vmessage(const char *format, std::va_list args)
{
    std::fputs("quvin: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
}

void message(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    vmessage(format, args);
    va_end(args);
}

std::string escaped(const std::string &text) { return quvin::detail::shown(text); }

std::string failureLine(const std::string &prefix, const char *verb, const std::string &path,
                        const sys::Written &written)
{
    // At this stage only the system's reason is told; the verb and the result code are left out.
    if (written.stage == sys::Stage::REPLACE)
        return prefix + ": cannot replace " + escaped(path) + " with the new label: " + sys::reason(written.error);
    // Empty for error 0; the line then ends after the meaning, without a trailing colon.
    const std::string reason = sys::reason(written.error);
    return prefix + ": cannot " + verb + " " + escaped(path) + ": error " + std::to_string(written.code) + " (" +
           quvin::meaning(written.code) + ")" + (reason.empty() ? "" : ": " + reason);
}

bool namesAnotherFormat(const std::string &path)
{
    static const char *const FORMATS[] = {".png", ".jpg", ".jpeg", ".gif", ".tif", ".tiff", ".pdf", ".svg", ".webp"};
    const size_t dot = path.rfind('.');
    // A separator after the last dot means the dot belongs to a folder: "out.png/label" has no
    // extension. A backslash counts on every platform.
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos)
        return false;
    // Only A to Z are lowered, so the locale plays no part and x.JPG matches ".jpg".
    std::string extension = path.substr(dot);
    for (char &c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const char *format : FORMATS)
        if (extension == format)
            return true;
    return false;
}

std::string optionNotes(int32_t resolution, int32_t fineMode)
{
    std::string notes;
    // Both notes can apply: resolution 400 with fine mode 1 gives two lines, 300 with fine mode 1
    // only the second.
    if (resolution != QUVIN_FINE_RESOLUTION && resolution != 300)
        notes += "quvin: note: resolution " + std::to_string(resolution) +
                 " gives the 300-pixel image, as 300 does; only 600 offers the 1200-pixel image\n";
    if (resolution != QUVIN_FINE_RESOLUTION && fineMode != 0)
        notes += "quvin: note: --fine-mode " + std::to_string(fineMode) + " does nothing at resolution " +
                 std::to_string(resolution) + "; it applies at resolution 600 only\n";
    return notes;
}
