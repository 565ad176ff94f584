// The legend's bitmap font: digits, parentheses, hyphen and a fill glyph,
// 9 columns by 11 rows each.
#pragma once

#include <cstdint>

constexpr int GLYPH_COUNT = 14;
constexpr int GLYPH_ROWS = 11;
constexpr int GLYPH_COLUMNS = 9;
constexpr int GLYPH_OPEN = 10;    // '('
constexpr int GLYPH_CLOSE = 11;   // ')'
constexpr int GLYPH_HYPHEN = 12;  // '-'
constexpr int GLYPH_FILL = 13;    // NUL: a cell with no character

// Glyph of a legend character: '0'..'9' -> 0..9, '(' ')' '-' -> 10..12,
// NUL -> the fill glyph, anything else -> 0 (read as a number, a non-digit is 0).
int glyphIndex(char c);

// The glyphs as rows of black-pixel bits, derived from the glyph table when
// the library is compiled.
struct GlyphBits {
    // Row r of glyph g, column 0 in bit 8 and column 8 in bit 0.
    uint16_t narrow[GLYPH_COUNT][GLYPH_ROWS];
    // The same with every column four bits wide for the fine layout:
    // column 0 in bits 35..32, column 8 in bits 3..0.
    uint64_t wide[GLYPH_COUNT][GLYPH_ROWS];
};
extern const GlyphBits GLYPH_BITS;

// Whether glyph g is black at row r, column q.
inline bool glyphPixel(int g, int r, int q)
{
    return (GLYPH_BITS.narrow[g][r] >> (GLYPH_COLUMNS - 1 - q)) & 1u;
}
