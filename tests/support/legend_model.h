// SPDX-License-Identifier: MIT
// The legend as the tests state it: the two lines of text for a data
// string, and the pixels of the 25 legend rows drawn from a copy of the
// font written down here, apart from the library's font table and its
// drawing, so that a test comparing the library's legend with this one
// compares two independent statements.
//
//   line 0: "(91)" d0..d5 '-' d6..d27                   33 cells
//   line 1: d28..d33 '-' d34 '-' d35..d40 '-' d41       17 cells, then 16 fill glyphs
//
// d0..d40 are the data and d41 the check digit. A cell is 9 glyph columns
// and a glyph 11 rows: line 0 covers legend rows 0 to 10 from the top,
// line 1 rows 11 to 21, and rows 22 to 24 are white.
#pragma once

#include "support/layouts.h"

#include <array>
#include <string>

namespace legend_model {

constexpr int CELLS = 33;
constexpr int GLYPH_ROWS = 11;
constexpr int GLYPH_COLUMNS = 9;
constexpr int ROWS = 25;

// Glyphs 0 to 9 the digits, 10 '(', 11 ')', 12 '-', 13 the fill glyph of a
// cell with no character; each row left to right, '1' black.
constexpr const char *FONT[14][GLYPH_ROWS] = {
    /*  0 '0' */ {"000000000", "000011000", "000100100", "000100100", "000100100", "000100100",
                  "000100100", "000100100", "000100100", "000011000", "000000000"},
    /*  1 '1' */ {"000000000", "000001000", "000011000", "000001000", "000001000", "000001000",
                  "000001000", "000001000", "000001000", "000001000", "000000000"},
    /*  2 '2' */ {"000000000", "000011000", "000100100", "000100100", "000000100", "000001000",
                  "000010000", "000010000", "000100000", "000111100", "000000000"},
    /*  3 '3' */ {"000000000", "000011000", "000100100", "000100100", "000000100", "000011000",
                  "000000100", "000100100", "000100100", "000011000", "000000000"},
    /*  4 '4' */ {"000000000", "000000100", "000001100", "000001100", "000010100", "000010100",
                  "000100100", "000111110", "000000100", "000000100", "000000000"},
    /*  5 '5' */ {"000000000", "000111100", "000100000", "000100000", "000111000", "000100100",
                  "000000100", "000100100", "000100100", "000011000", "000000000"},
    /*  6 '6' */ {"000000000", "000011000", "000100100", "000100100", "000100000", "000111000",
                  "000100100", "000100100", "000100100", "000011000", "000000000"},
    /*  7 '7' */ {"000000000", "000111100", "000000100", "000000100", "000001000", "000001000",
                  "000001000", "000010000", "000010000", "000010000", "000000000"},
    /*  8 '8' */ {"000000000", "000011000", "000100100", "000100100", "000100100", "000011000",
                  "000100100", "000100100", "000100100", "000011000", "000000000"},
    /*  9 '9' */ {"000000000", "000011000", "000100100", "000100100", "000100100", "000011100",
                  "000000100", "000100100", "000100100", "000011000", "000000000"},
    /* 10 '(' */ {"000000100", "000001000", "000001000", "000010000", "000010000", "000010000",
                  "000010000", "000010000", "000001000", "000001000", "000000100"},
    /* 11 ')' */ {"000010000", "000001000", "000001000", "000000100", "000000100", "000000100",
                  "000000100", "000000100", "000001000", "000001000", "000010000"},
    /* 12 '-' */ {"000000000", "000000000", "000000000", "000000000", "000000000", "000111100",
                  "000000000", "000000000", "000000000", "000000000", "000000000"},
    /* 13 fill */ {"000000000", "000000000", "000001000", "000101010", "000011100", "000001000",
                  "000011100", "000101010", "000001000", "000000000", "000000000"},
};

// The glyph of a legend character; a character outside the font reads as 0.
inline int glyphOf(char c)
{
    switch (c) {
    case '(': return 10;
    case ')': return 11;
    case '-': return 12;
    case '\0': return 13;
    default: return c >= '0' && c <= '9' ? c - '0' : 0;
    }
}

using Lines = std::array<std::string, 2>;  // 33 characters each, NUL for a fill glyph

// The lines for `digits`, the 41 data characters and the check digit.
inline Lines linesOf(const std::string &digits)
{
    const std::string &d = digits;
    Lines lines = {"(91)" + d.substr(0, 6) + "-" + d.substr(6, 22),
                   d.substr(28, 6) + "-" + d.substr(34, 1) + "-" + d.substr(35, 6) + "-" + d.substr(41, 1)};
    for (std::string &line : lines)
        line.resize(CELLS, '\0');
    return lines;
}

// Legend row y (0 the top one, under the bars) as '1' black and '0' white,
// one character per pixel, `pixels` of them: each glyph column widened to
// the layout's pixels per module, white beyond the 33 cells.
inline std::string rowPixels(const Lines &lines, const TestLayout &layout, int y, int pixels)
{
    std::string row;
    const int line = y / GLYPH_ROWS, r = y % GLYPH_ROWS;
    for (int cell = 0; cell < CELLS && line < 2; ++cell)
        for (int q = 0; q < GLYPH_COLUMNS; ++q)
            row.append(size_t(layout.pixelsPerModule), FONT[glyphOf(lines[size_t(line)][size_t(cell)])][r][q]);
    row.resize(size_t(pixels), '0');
    return row;
}

}  // namespace legend_model
