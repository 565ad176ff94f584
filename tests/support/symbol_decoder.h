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

// The symbol characters of values 0 to 105 as the symbology's table draws
// them: 11 modules each, '1' a bar module and '0' a space module, three bars
// and three spaces, starting with a bar; the bars cover an even number of
// modules. (The library keeps element widths instead; the two forms are
// written apart, and the tests hold this one against another encoder.)
constexpr int CHARACTERS = 106;
constexpr int CHARACTER_MODULES = 11;
constexpr const char *MODULES[CHARACTERS] = {
    /*   0 */ "11011001100", "11001101100", "11001100110", "10010011000",
    /*   4 */ "10010001100", "10001001100", "10011001000", "10011000100",
    /*   8 */ "10001100100", "11001001000", "11001000100", "11000100100",
    /*  12 */ "10110011100", "10011011100", "10011001110", "10111001100",
    /*  16 */ "10011101100", "10011100110", "11001110010", "11001011100",
    /*  20 */ "11001001110", "11011100100", "11001110100", "11101101110",
    /*  24 */ "11101001100", "11100101100", "11100100110", "11101100100",
    /*  28 */ "11100110100", "11100110010", "11011011000", "11011000110",
    /*  32 */ "11000110110", "10100011000", "10001011000", "10001000110",
    /*  36 */ "10110001000", "10001101000", "10001100010", "11010001000",
    /*  40 */ "11000101000", "11000100010", "10110111000", "10110001110",
    /*  44 */ "10001101110", "10111011000", "10111000110", "10001110110",
    /*  48 */ "11101110110", "11010001110", "11000101110", "11011101000",
    /*  52 */ "11011100010", "11011101110", "11101011000", "11101000110",
    /*  56 */ "11100010110", "11101101000", "11101100010", "11100011010",
    /*  60 */ "11101111010", "11001000010", "11110001010", "10100110000",
    /*  64 */ "10100001100", "10010110000", "10010000110", "10000101100",
    /*  68 */ "10000100110", "10110010000", "10110000100", "10011010000",
    /*  72 */ "10011000010", "10000110100", "10000110010", "11000010010",
    /*  76 */ "11001010000", "11110111010", "11000010100", "10001111010",
    /*  80 */ "10100111100", "10010111100", "10010011110", "10111100100",
    /*  84 */ "10011110100", "10011110010", "11110100100", "11110010100",
    /*  88 */ "11110010010", "11011011110", "11011110110", "11110110110",
    /*  92 */ "10101111000", "10100011110", "10001011110", "10111101000",
    /*  96 */ "10111100010", "11110101000", "11110100010", "10111011110",
    /* 100 */ "10111101110", "11101011110", "11110101110", "11010000100",
    /* 104 */ "11010010000", "11010011100",
};
// The stop character (value 106) with the termination bar: 13 modules.
constexpr const char *STOP = "1100011101011";

constexpr int START_C = 105;
constexpr int FNC1 = 102;
constexpr int DIGIT_PAIRS = 100;  // code set C: values 0 to 99 are the pairs 00 to 99
constexpr int MODULUS = 103;

// Element widths (one digit each, bar first) as modules.
inline std::string modulesOfWidths(const std::string &widths)
{
    std::string modules;
    for (size_t j = 0; j < widths.size(); ++j)
        modules.append(size_t(widths[j] - '0'), j % 2 == 0 ? '1' : '0');
    return modules;
}

// The value whose modules are `modules` (11 of them), or -1.
inline int valueOf(const std::string &modules)
{
    for (int v = 0; v < CHARACTERS; ++v)
        if (modules == MODULES[v])
            return v;
    return -1;
}

// The characters that symbol characters `values` (the start character
// first, without the check character and the stop) stand for, read through
// the code sets as the symbology defines them: Start A, B or C, Code A, B
// and C for the rest of the symbol, Shift for the one character after it.
// Set A holds ASCII 32 to 95 at values 0 to 63 and the control characters
// 0 to 31 at 64 to 95; set B ASCII 32 to 127 at 0 to 95; set C the digit
// pairs. FNC1 reads as "[FNC1]"; FNC2 to FNC4, or a value no set has, as
// "[?v]", so that such a symbol never matches plain text.
inline std::string charactersOf(const std::vector<int> &values)
{
    enum Set { A, B, C };
    constexpr int START_A = 103, START_B = 104, SHIFT = 98, CODE_C = 99;
    std::string text;
    if (values.empty() || values[0] < START_A || values[0] > START_C)
        return "[no start]";
    Set set = values[0] == START_A ? A : values[0] == START_B ? B : C;
    bool shifted = false;
    for (size_t i = 1; i < values.size(); ++i) {
        const int v = values[i];
        const Set now = shifted ? (set == A ? B : A) : set;
        shifted = false;
        if (v == FNC1)
            text += "[FNC1]";
        else if (now == C && v < DIGIT_PAIRS)
            text += std::string(1, char('0' + v / 10)) + char('0' + v % 10);
        else if (now == C && v == 100)
            set = B;
        else if (now == C && v == 101)
            set = A;
        else if (now != C && v < 64)
            text += char(32 + v);
        else if (now == A && v < 96)
            text += char(v - 64);
        else if (now == B && v < 96)
            text += char(32 + v);
        else if (now != C && v == SHIFT)
            shifted = true;
        else if (now != C && v == CODE_C)
            set = C;
        else if (now == A && v == 100)
            set = B;
        else if (now == B && v == 101)
            set = A;
        else
            text += "[?" + std::to_string(v) + "]";
    }
    return text;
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
    constexpr size_t stopElements = 7;
    if (widths.size() < 4 * 6 + stopElements || (widths.size() - stopElements) % 6 != 0)
        return fail(std::to_string(widths.size()) + " bars and spaces: not whole characters and a stop pattern");
    const size_t characters = (widths.size() - stopElements) / 6;
    int module = 0;
    for (size_t i = 0; i < characters; ++i) {
        const std::string pattern = widths.substr(6 * i, 6);
        const int value = code128::valueOf(code128::modulesOfWidths(pattern));
        if (value < 0)
            return fail("character " + std::to_string(i) + " at module " + std::to_string(module) + ", widths " +
                        pattern + ", is no Code 128 character");
        out.values.push_back(value);
        for (char w : pattern)
            module += w - '0';
    }
    const std::string stop = code128::modulesOfWidths(widths.substr(6 * characters));
    if (stop != code128::STOP)
        return fail("the symbol ends in modules " + stop + ", not the stop pattern " + code128::STOP);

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
    constexpr int BAR_ROW_COUNT = 65;
    if (image.height < BAR_ROW_COUNT) {
        DecodedSymbol out;
        out.error = "the image has " + std::to_string(image.height) + " rows, fewer than the 65 bar rows";
        return out;
    }
    for (int y = 1; y < BAR_ROW_COUNT; ++y)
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
