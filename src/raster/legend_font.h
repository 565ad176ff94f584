// SPDX-License-Identifier: MIT
// The legend's bitmap font: digits, parentheses, hyphen and a fill glyph,
// 9 columns by 11 rows each, and what is derived from it when the library
// is compiled: the bit rows, the drawing masks and the glyph of every byte
// value. All of it is constant data, here in the header so that the legend
// can build on it at compile time too.
#pragma once

#include "raster/raster_row.h"

#include <cstdint>

constexpr int GLYPH_COUNT = 10 + 3 + 1;  // the digits, '(' ')' '-', the fill glyph
constexpr int GLYPH_ROWS = 11;
constexpr int GLYPH_COLUMNS = 9;
constexpr int GLYPH_OPEN = 10;    // '('
constexpr int GLYPH_CLOSE = 11;   // ')'
constexpr int GLYPH_HYPHEN = 12;  // '-'
constexpr int GLYPH_FILL = 13;    // NUL: a cell with no character

struct GlyphIndexTable {
    uint8_t glyph[256];
};

// The glyphs as rows of black-pixel bits: row r of glyph g, column 0 in bit
// 8 and column 8 in bit 0. This is what a glyph looks like; GLYPH_MASKS is
// how it is drawn.
struct GlyphBits {
    uint16_t narrow[GLYPH_COUNT][GLYPH_ROWS];
};

// Every glyph row placed at every position a cell can start at within a
// byte, as the bytes to AND into a raster row: 0 where the glyph is black,
// 1 everywhere else, so neighbouring cells and the margin keep their bits.
//
// Standard layout: a cell of 9 pixels starting at bit `phase` (0 = bit 7,
// the byte's leftmost pixel) covers that byte and the next, whatever the
// phase. Fine layout: 9 columns of 4 pixels starting at the upper (phase 0)
// or lower (phase 1) half of a byte cover 5 bytes; the masks are 8 bytes
// wide, the last 3 all white, so a cell is drawn with one 64-bit AND.
constexpr int NARROW_PHASES = 8;
constexpr int NARROW_MASK_BYTES = 2;
constexpr int WIDE_PHASES = 2;
constexpr int WIDE_MASK_BYTES = 8;

struct GlyphMasks {
    uint8_t narrow[GLYPH_COUNT][NARROW_PHASES][GLYPH_ROWS][NARROW_MASK_BYTES];
    uint8_t wide[GLYPH_COUNT][WIDE_PHASES][GLYPH_ROWS][WIDE_MASK_BYTES];
};

/*---- The glyph table ----*/

// One string per row, top row first; each string is columns 0..8 left to
// right, '1' black. No glyph touches columns 0-2 or 8, which keeps
// neighbouring cells apart.
inline constexpr const char *LEGEND_FONT[GLYPH_COUNT][GLYPH_ROWS] = {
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

namespace legend_font_detail {

constexpr uint64_t rowBits(const char *row, int bitsPerColumn)
{
    uint64_t bits = 0;
    const uint64_t column = (uint64_t{1} << bitsPerColumn) - 1;
    for (int q = 0; q < GLYPH_COLUMNS; ++q)
        bits = (bits << bitsPerColumn) | (row[q] == '1' ? column : 0);
    return bits;
}

constexpr bool validFont()
{
    for (const auto &glyph : LEGEND_FONT)
        for (const char *row : glyph) {
            for (int q = 0; q < GLYPH_COLUMNS; ++q)
                if (row[q] != '0' && row[q] != '1')
                    return false;
            if (row[GLYPH_COLUMNS] != '\0' || (rowBits(row, 1) & 0x1C1) != 0)  // columns 0-2, 8
                return false;
        }
    return true;
}
static_assert(validFont(), "9 columns of 0/1, columns 0-2 and 8 clear");

constexpr GlyphBits deriveGlyphBits()
{
    GlyphBits bits = {};
    for (int g = 0; g < GLYPH_COUNT; ++g)
        for (int r = 0; r < GLYPH_ROWS; ++r)
            bits.narrow[g][r] = static_cast<uint16_t>(rowBits(LEGEND_FONT[g][r], 1));
    return bits;
}

constexpr GlyphMasks deriveGlyphMasks()
{
    GlyphMasks masks = {};
    for (int g = 0; g < GLYPH_COUNT; ++g)
        for (int r = 0; r < GLYPH_ROWS; ++r) {
            for (int phase = 0; phase < NARROW_PHASES; ++phase)
                putAndMask(rowBits(LEGEND_FONT[g][r], 1), GLYPH_COLUMNS, phase, NARROW_MASK_BYTES,
                        masks.narrow[g][phase][r]);
            for (int phase = 0; phase < WIDE_PHASES; ++phase)
                putAndMask(rowBits(LEGEND_FONT[g][r], 4), 4 * GLYPH_COLUMNS, 4 * phase, WIDE_MASK_BYTES,
                        masks.wide[g][phase][r]);
        }
    return masks;
}
static_assert(GLYPH_COLUMNS + NARROW_PHASES - 1 <= 8 * NARROW_MASK_BYTES, "a narrow cell fits its mask");
static_assert(4 * GLYPH_COLUMNS + 4 * (WIDE_PHASES - 1) <= 8 * WIDE_MASK_BYTES, "a wide cell fits its mask");

constexpr int glyphOf(int c)
{
    switch (c) {
    case '(': return GLYPH_OPEN;
    case ')': return GLYPH_CLOSE;
    case '-': return GLYPH_HYPHEN;
    case '\0': return GLYPH_FILL;
    default: return (c >= '0' && c <= '9') ? c - '0' : 0;
    }
}

constexpr GlyphIndexTable deriveGlyphIndex()
{
    GlyphIndexTable table = {};
    for (int c = 0; c < 256; ++c)
        table.glyph[c] = static_cast<uint8_t>(glyphOf(c));
    return table;
}

}  // namespace legend_font_detail

/*---- The derived tables ----*/

// The glyph of each byte value: '0'..'9' -> 0..9, '(' ')' '-' -> 10..12,
// NUL -> the fill glyph, anything else -> 0. The data are digits; the
// table keeps a glyph lookup in bounds whatever the byte.
inline constexpr GlyphIndexTable GLYPH_INDEX = legend_font_detail::deriveGlyphIndex();
inline constexpr GlyphBits GLYPH_BITS = legend_font_detail::deriveGlyphBits();
inline constexpr GlyphMasks GLYPH_MASKS = legend_font_detail::deriveGlyphMasks();

// Glyph of a legend character, from GLYPH_INDEX.
constexpr int glyphIndex(char c) { return GLYPH_INDEX.glyph[static_cast<unsigned char>(c)]; }

// Whether glyph g is black at row r, column q.
constexpr bool glyphPixel(int g, int r, int q)
{
    return (GLYPH_BITS.narrow[g][r] >> (GLYPH_COLUMNS - 1 - q)) & 1u;
}
