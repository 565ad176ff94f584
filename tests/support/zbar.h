// SPDX-License-Identifier: MIT
// zbar's zbarimg as a judge of a file: what it reads, with the symbology
// and modifiers it reports. At one pixel per module zbar misses some
// images, whoever drew them, so a standard image is given to it scaled by 2
// (nearest neighbour); fine images are read as they are.
#pragma once

#include "support/bmp_reader.h"
#include "support/files.h"
#include "support/tools.h"

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace zbar_support {

inline void putLe32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace zbar_support

// A copy of a 1-bit image scaled by `factor` in both directions, nearest
// neighbour, with the same palette.
inline void writeScaledCopy(const BmpImage &image, int factor, const std::string &path)
{
    using zbar_support::putLe32;
    const int width = image.width * factor, height = image.height * factor;
    const int stride = (width + 31) / 32 * 4;
    std::vector<uint8_t> file(62 + size_t(stride) * size_t(height), 0);
    std::copy(image.bytes.begin(), image.bytes.begin() + 62, file.begin());
    putLe32(file, 2, uint32_t(file.size()));
    putLe32(file, 10, 62);
    putLe32(file, 18, uint32_t(width));
    putLe32(file, 22, uint32_t(height));
    putLe32(file, 34, uint32_t(file.size() - 62));
    for (int y = 0; y < height; ++y) {
        const uint8_t *from = image.row(y / factor);
        uint8_t *to = file.data() + 62 + size_t(height - 1 - y) * size_t(stride);
        for (int x = 0; x < stride * 8; ++x) {
            const int source = x < width ? x / factor : image.width - 1;
            if ((from[source / 8] >> (7 - source % 8)) & 1)
                to[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    writeFile(path, std::string(file.begin(), file.end()));
}

struct ZbarReading {
    bool decoded = false;
    std::string data, type, modifiers;  // of the first symbol found
    std::string output;                 // all zbarimg printed, for messages
};

namespace zbar_support {

// Standard base64, whitespace skipped; stops at the first '='.
inline std::string base64Decoded(const std::string &text)
{
    static const std::string ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=')
            break;
        const size_t v = ALPHABET.find(c);
        if (v == std::string::npos)
            continue;
        bits = bits << 6 | uint32_t(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xFF);
        }
    }
    return out;
}

}  // namespace zbar_support

// The first symbol of zbarimg's --xml output, in the forms its versions
// write: other elements may come between <symbol> and <data> (0.23.93 puts
// a <polygon/> there), and the data are text, in CDATA or not, or base64
// when <data> says format='base64'.
inline ZbarReading parseZbarXml(const std::string &xml)
{
    ZbarReading reading;
    reading.output = xml;
    static const std::regex symbol("<symbol ([^>]*)>([\\s\\S]*?)</symbol>");
    static const std::regex data("<data([^>]*)>(?:<!\\[CDATA\\[([\\s\\S]*?)\\]\\]>|([^<]*))</data>");
    static const std::regex type("type='([^']*)'"), modifiers("modifiers='([^']*)'"),
        base64("format=['\"]base64['\"]");
    std::smatch m, d, attribute;
    if (!std::regex_search(xml, m, symbol))
        return reading;
    const std::string attributes = m[1].str(), inside = m[2].str();
    if (!std::regex_search(inside, d, data))
        return reading;
    reading.decoded = true;
    const std::string text = d[2].matched ? d[2].str() : d[3].str();
    const std::string dataAttributes = d[1].str();
    reading.data = std::regex_search(dataAttributes, base64) ? zbar_support::base64Decoded(text) : text;
    if (std::regex_search(attributes, attribute, type))
        reading.type = attribute[1].str();
    if (std::regex_search(attributes, attribute, modifiers))
        reading.modifiers = attribute[1].str();
    return reading;
}

// Reads the image file at `path`, drawn at `pixelsPerModule`, with the
// zbarimg at `zbar`; a standard image goes through a scaled copy written to
// `scaledPath`.
inline ZbarReading readWithZbar(const std::string &zbar, const std::string &path, int pixelsPerModule,
                                const std::string &scaledPath)
{
    std::string input = path;
    if (pixelsPerModule == 1) {
        BmpImage image;
        if (!image.parse(readFile(path))) {
            ZbarReading unread;
            unread.output = path + " is no 1-bit BMP file";
            return unread;
        }
        input = scaledPath;
        writeScaledCopy(image, 2, input);
    }
    return parseZbarXml(commandOutput(shellQuote(zbar) + " --xml -q " + shellQuote(input) + " 2>/dev/null"));
}
