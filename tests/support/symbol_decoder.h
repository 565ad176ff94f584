// SPDX-License-Identifier: MIT
// A reader of the bars in a file, for the tests and the fuzz target: the top
// pixel row turned back into modules, the modules into Code 128 symbol
// characters, the characters checked, and the element string they carry
// returned. It is written from the Code 128 symbology (ISO/IEC 15417) and
// the GS1-128 rules alone and shares no table or header with the library,
// so a slip in the library's tables cannot be matched by the same slip here.
//
// What it accepts, and nothing else: a symbol that starts at column 0 with
// Start C, FNC1 in first position, code set C digit pairs, the modulo-103
// check character and the stop pattern with its termination bar, followed
// by white to the end of the row. Every bar and space must be a whole
// number of modules (1 to 4) at the given pixels per module; with bar
// reduction every bar is one pixel narrower and every space one pixel wider.
#pragma once

#include "support/bmp_reader.h"

#include <cstring>
#include <string>
#include <vector>

namespace code128 {

// The symbol characters of values 0 to 105 as element widths in modules,
// bar and space alternating, bar first. Each has three bars and three
// spaces, 11 modules in all, and its bars cover an even number of modules.
constexpr int CHARACTERS = 106;
constexpr const char *PATTERNS[CHARACTERS] = {
    /*   0 */ "212222", "222122", "222221", "121223", "121322",
    /*   5 */ "131222", "122213", "122312", "132212", "221213",
    /*  10 */ "221312", "231212", "112232", "122132", "122231",
    /*  15 */ "113222", "123122", "123221", "223211", "221132",
    /*  20 */ "221231", "213212", "223112", "312131", "311222",
    /*  25 */ "321122", "321221", "312212", "322112", "322211",
    /*  30 */ "212123", "212321", "232121", "111323", "131123",
    /*  35 */ "131321", "112313", "132113", "132311", "211313",
    /*  40 */ "231113", "231311", "112133", "112331", "132131",
    /*  45 */ "113123", "113321", "133121", "313121", "211331",
    /*  50 */ "231131", "213113", "213311", "213131", "311123",
    /*  55 */ "311321", "331121", "312113", "312311", "332111",
    /*  60 */ "314111", "221411", "431111", "111224", "111422",
    /*  65 */ "121124", "121421", "141122", "141221", "112214",
    /*  70 */ "112412", "122114", "122411", "142112", "142211",
    /*  75 */ "241211", "221114", "413111", "241112", "134111",
    /*  80 */ "111242", "121142", "121241", "114212", "124112",
    /*  85 */ "124211", "411212", "421112", "421211", "212141",
    /*  90 */ "214121", "412121", "111143", "111341", "131141",
    /*  95 */ "114113", "114311", "411113", "411311", "113141",
    /* 100 */ "114131", "311141", "411131", "211412", "211214",
    /* 105 */ "211232",
};
// The stop character (value 106) with the termination bar: four bars and
// three spaces, 13 modules.
constexpr const char *STOP = "2331112";

constexpr int START_C = 105;
constexpr int FNC1 = 102;
constexpr int DIGIT_PAIRS = 100;  // code set C: values 0 to 99 are the pairs 00 to 99
constexpr int MODULUS = 103;

// The value whose pattern is `widths` (six digits), or -1.
inline int valueOf(const std::string &widths)
{
    for (int v = 0; v < CHARACTERS; ++v)
        if (widths == PATTERNS[v])
            return v;
    return -1;
}

}  // namespace code128

struct DecodedSymbol {
    std::string error;          // why the row is no such symbol; empty when it is one
    std::vector<int> values;    // the symbol characters, start to check character
    std::string elementString;  // the digits the data pairs carry ("91..." for GS1-128 data)
    bool ok() const { return error.empty(); }
};

// Decodes one pixel row, '1' black and '0' white, one character per pixel
// (as BmpImage::pixels gives it).
inline DecodedSymbol decodeBarPixels(const std::string &pixels, int pixelsPerModule, bool barReduction)
{
    DecodedSymbol out;
    auto fail = [&out](const std::string &why) {
        out.error = why;
        out.values.clear();
        out.elementString.clear();
        return out;
    };
    const int trim = barReduction ? 1 : 0;

    // Runs of one colour, each turned into its width in modules. The last
    // run is the white margin after the termination bar.
    if (pixels.empty() || pixels[0] != '1')
        return fail("column 0 is white: the symbol must start with a bar at the left edge");
    std::string widths;  // one digit per element
    size_t x = 0;
    while (x < pixels.size()) {
        size_t end = x;
        while (end < pixels.size() && pixels[end] == pixels[x])
            ++end;
        const bool bar = pixels[x] == '1';
        if (!bar && end == pixels.size())
            break;  // the margin
        const int run = int(end - x), adjusted = bar ? run + trim : run - trim;
        const int modules = adjusted / pixelsPerModule;
        if (adjusted % pixelsPerModule != 0 || modules < 1 || modules > 4)
            return fail(std::string(bar ? "bar" : "space") + " at column " + std::to_string(x) + " is " +
                        std::to_string(run) + " pixels wide: not 1 to 4 modules of " +
                        std::to_string(pixelsPerModule) + " pixels" + (barReduction ? " with bar reduction" : ""));
        widths += char('0' + modules);
        x = end;
    }
    if (x == pixels.size())
        return fail("the row ends in a bar: no white after the termination bar");

    // Six elements a character, then the stop pattern's seven.
    const size_t stopLength = std::strlen(code128::STOP);
    if (widths.size() < 4 * 6 + stopLength || (widths.size() - stopLength) % 6 != 0)
        return fail(std::to_string(widths.size()) + " bars and spaces: not whole characters and a stop pattern");
    const size_t characters = (widths.size() - stopLength) / 6;
    int module = 0;
    for (size_t i = 0; i < characters; ++i) {
        const std::string pattern = widths.substr(6 * i, 6);
        const int value = code128::valueOf(pattern);
        if (value < 0)
            return fail("character " + std::to_string(i) + " at module " + std::to_string(module) + ", widths " +
                        pattern + ", is no Code 128 character");
        out.values.push_back(value);
        for (char w : pattern)
            module += w - '0';
    }
    if (widths.substr(6 * characters) != code128::STOP)
        return fail("the symbol ends in widths " + widths.substr(6 * characters) + ", not the stop pattern " +
                    code128::STOP);

    // Start C, FNC1, digit pairs, the check character.
    const std::vector<int> &v = out.values;
    if (v[0] != code128::START_C)
        return fail("starts with value " + std::to_string(v[0]) + ", not Start C (105)");
    if (v[1] != code128::FNC1)
        return fail("character 1 has value " + std::to_string(v[1]) + ", not FNC1 (102): no GS1-128 symbol");
    long sum = v[0];
    for (size_t i = 1; i + 1 < characters; ++i) {
        sum += long(i) * v[i];
        if (i < 2)
            continue;
        if (v[i] >= code128::DIGIT_PAIRS)
            return fail("character " + std::to_string(i) + " has value " + std::to_string(v[i]) +
                        ": not a code set C digit pair");
        out.elementString += char('0' + v[i] / 10);
        out.elementString += char('0' + v[i] % 10);
    }
    const int check = int(sum % code128::MODULUS);
    if (v.back() != check)
        return fail("check character " + std::to_string(v.back()) + ", but the characters give " +
                    std::to_string(check));
    return out;
}

// Decodes the bars of a whole file: the 65 bar rows at the top must all be
// the same bytes, and the top one must read as a symbol.
inline DecodedSymbol decodeBars(const BmpImage &image, int pixelsPerModule, bool barReduction)
{
    constexpr int BAR_ROWS = 65;
    if (image.height < BAR_ROWS) {
        DecodedSymbol out;
        out.error = "the image has " + std::to_string(image.height) + " rows, fewer than the 65 bar rows";
        return out;
    }
    for (int y = 1; y < BAR_ROWS; ++y)
        if (std::memcmp(image.row(y), image.row(0), size_t(image.stride)) != 0) {
            DecodedSymbol out;
            out.error = "bar row " + std::to_string(y) + " differs from the top row";
            return out;
        }
    return decodeBarPixels(image.pixels(0), pixelsPerModule, barReduction);
}

// What the bars must carry for 41 data digits: the Application Identifier
// 91, the data and the GS1 modulo-10 check digit (weights 3, 1, 3, ... from
// the rightmost digit leftwards).
inline std::string gs1ElementString(const std::string &data)
{
    const std::string digits = "91" + data;
    int sum = 0;
    for (size_t i = 0; i < digits.size(); ++i)
        sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    return digits + char('0' + (10 - sum % 10) % 10);
}
