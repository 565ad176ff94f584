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

// The glyph of each byte value: '0'..'9' -> 0..9, '(' ')' '-' -> 10..12,
// NUL -> the fill glyph, anything else -> 0 (read as a number, a non-digit
// is 0).
struct GlyphIndexTable {
    uint8_t glyph[256];
};
extern const GlyphIndexTable GLYPH_INDEX;

// Glyph of a legend character, from GLYPH_INDEX.
inline int glyphIndex(char c) { return GLYPH_INDEX.glyph[static_cast<unsigned char>(c)]; }

// The glyphs as rows of black-pixel bits, derived from the glyph table when
// the library is compiled: row r of glyph g, column 0 in bit 8 and column 8
// in bit 0. This is what a glyph looks like; GLYPH_MASKS is how it is drawn.
struct GlyphBits {
    uint16_t narrow[GLYPH_COUNT][GLYPH_ROWS];
};
extern const GlyphBits GLYPH_BITS;

// Whether glyph g is black at row r, column q.
inline bool glyphPixel(int g, int r, int q)
{
    return (GLYPH_BITS.narrow[g][r] >> (GLYPH_COLUMNS - 1 - q)) & 1u;
}

// Every glyph row placed at every position a cell can start at within a
// byte, as the bytes to AND into a raster row: 0 where the glyph is black,
// 1 everywhere else, so neighbouring cells and the margin keep their bits.
// Also derived at compile time, from the same rows as GLYPH_BITS.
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
extern const GlyphMasks GLYPH_MASKS;
