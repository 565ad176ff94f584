// SPDX-License-Identifier: MIT
#include "messages.h"

#include "quvin.h"
#include "quvin.hpp"

#include <cstdio>
#include <cstring>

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

std::string escaped(const std::string &text)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        char hex[16];
        if (byte == '\r')
            shown += "\\r";
        else if (byte == '\n')
            shown += "\\n";
        else if (byte == '\t')
            shown += "\\t";
        else if (byte < 0x20 || byte == 0x7F) {
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            shown += hex;
        } else if (c1) {
            std::snprintf(hex, sizeof hex, "\\xC2\\x%02X", static_cast<unsigned char>(text[++i]));
            shown += hex;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(const char *text, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (!isDigit(text[i]))
            return false;
    return true;
}

}  // namespace

std::string refusal(int32_t code, const char *data)
{
    char text[256];
    const size_t length = std::strlen(data);
    if (code == RESULT_BAD_ARGUMENT) {
        if (length == QUVIN_DATA_LENGTH)
            return "";
        std::snprintf(text, sizeof text, "DATA is %lu characters long, not %d", static_cast<unsigned long>(length),
                      QUVIN_DATA_LENGTH);
        std::string why = text;
        // The whole element string pasted: "(91)" or "91", the 41 digits and
        // the check digit, or the 41 digits and a check digit.
        const bool bracketed = std::strncmp(data, "(91)", 4) == 0;
        const bool withIdentifier = length == QUVIN_DATA_LENGTH + 3 && std::strncmp(data, "91", 2) == 0 &&
                                    allDigits(data, 0, length);
        const bool withCheckDigit = length == QUVIN_DATA_LENGTH + 1 && allDigits(data, 0, length);
        if (bracketed || withIdentifier || withCheckDigit)
            why += "; DATA is the 41 digits after (91), without the check digit: quvin adds the (91) and the check "
                   "digit";
        return why;
    }
    if (code != RESULT_BAD_DATA || length != QUVIN_DATA_LENGTH)
        return "";
    // The pairs 1-2 to 39-40, then 41 with the check digit, a digit.
    for (size_t i = 0; i + 1 < QUVIN_DATA_LENGTH; i += 2) {
        if (isDigit(data[i]) && isDigit(data[i + 1]))
            continue;
        std::snprintf(text, sizeof text, "characters %lu and %lu of DATA (%s) are not two digits",
                      static_cast<unsigned long>(i + 1), static_cast<unsigned long>(i + 2),
                      escaped(std::string(data + i, 2)).c_str());
        return text;
    }
    if (isDigit(data[QUVIN_DATA_LENGTH - 1]))
        return "";
    std::snprintf(text, sizeof text, "character %d of DATA (%s) is not a digit", QUVIN_DATA_LENGTH,
                  escaped(std::string(data + QUVIN_DATA_LENGTH - 1, 1)).c_str());
    return text;
}

std::string failureLine(const std::string &prefix, const char *verb, const std::string &path, int32_t code,
                        const char *data, const sys::Written &written)
{
    char codeText[16];
    std::snprintf(codeText, sizeof codeText, "%ld", static_cast<long>(code));
    if (written.stage == sys::Stage::REPLACE)
        return prefix + ": cannot replace " + escaped(path) + " with the new label: " + sys::reason(written.error);
    if (code < 200) {
        const std::string why = refusal(code, data);
        return prefix + ": " + (why.empty() ? "" : why + " ") + "(error " + codeText + ": " + quvin::meaning(code) +
               ")";
    }
    const std::string reason = sys::reason(written.error);
    return prefix + ": cannot " + verb + " " + escaped(path) + ": error " + codeText + " (" + quvin::meaning(code) +
           ")" + (reason.empty() ? "" : ": " + reason);
}

bool namesAnotherFormat(const std::string &path)
{
    static const char *const FORMATS[] = {".png", ".jpg", ".jpeg", ".gif", ".tif", ".tiff", ".pdf", ".svg", ".webp"};
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos)
        return false;
    std::string extension = path.substr(dot);
    for (char &c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const char *format : FORMATS)
        if (extension == format)
            return true;
    return false;
}

int32_t argumentCode(const char *data, int32_t resolution)
{
    if (std::strlen(data) != QUVIN_DATA_LENGTH || !acceptedResolution(resolution))
        return RESULT_BAD_ARGUMENT;
    return allDigits(data, 0, QUVIN_DATA_LENGTH) ? RESULT_OK : RESULT_BAD_DATA;
}

bool acceptedResolution(int32_t resolution)
{
    const int32_t accepted[] = QUVIN_RESOLUTIONS;
    for (const int32_t r : accepted)
        if (r == resolution)
            return true;
    return false;
}

std::string resolutionRefusal(int32_t resolution)
{
    const int32_t accepted[] = QUVIN_RESOLUTIONS;
    std::string list;
    for (int i = 0; i < QUVIN_RESOLUTION_COUNT; ++i)
        list += (i == 0 ? "" : i + 1 == QUVIN_RESOLUTION_COUNT ? " or " : ", ") + std::to_string(accepted[i]);
    return "resolution " + std::to_string(resolution) + " is not " + list + " (error 102: " +
           quvin::meaning(RESULT_BAD_ARGUMENT) + ")";
}

std::string optionNotes(int32_t resolution, int32_t fineMode)
{
    std::string notes;
    if (!acceptedResolution(resolution))
        return notes;
    if (resolution != QUVIN_FINE_RESOLUTION && resolution != 300)
        notes += "quvin: note: resolution " + std::to_string(resolution) +
                 " gives the 300-pixel image, as 300 does; only 600 offers the 1200-pixel image\n";
    if (resolution != QUVIN_FINE_RESOLUTION && fineMode != 0)
        notes += "quvin: note: --fine-mode " + std::to_string(fineMode) + " does nothing at resolution " +
                 std::to_string(resolution) + "; it applies at resolution 600 only\n";
    return notes;
}
