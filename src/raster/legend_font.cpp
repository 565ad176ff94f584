// The glyph table, and what is derived from it at compile time: the bit
// rows, the drawing masks and the glyph of every byte value.
#include "raster/legend_font.h"

namespace {

// One string per row, top row first; each string is columns 0..8 left to
// right, '1' black. No glyph touches columns 0-2 or 8, which keeps
// neighbouring cells apart.
constexpr const char *LEGEND_FONT[GLYPH_COUNT][GLYPH_ROWS] = {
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

// Folding from the left leaves column 0 in the highest bits. The row "000011000" gives 0x18 at one
// bit per column and 0xFF000 at four, where each column becomes a hex digit. Nine columns of four
// bits need 36 bits, hence the 64-bit result.
constexpr uint64_t rowBits(const char *row, int bitsPerColumn)
{
    uint64_t bits = 0;
    // All ones across one column: 1 for one bit, 0xF for four.
    const uint64_t column = (uint64_t{1} << bitsPerColumn) - 1;
    for (int q = 0; q < GLYPH_COLUMNS; ++q)
        bits = (bits << bitsPerColumn) | (row[q] == '1' ? column : 0);
    return bits;
}

constexpr bool validFont()
{
    for (const auto &glyph : LEGEND_FONT)
        for (const char *row : glyph) {
            // This check must come before the terminator test: a string that is too short fails
            // here at its NUL, so row[GLYPH_COLUMNS] is not read past its end.
            for (int q = 0; q < GLYPH_COLUMNS; ++q)
                if (row[q] != '0' && row[q] != '1')
                    return false;
            // A longer string fails on the terminator. Column q is bit 8 - q, so 0x1C1 selects
            // bits 8, 7, 6 and 0; column 7 may be black, as in the crossbar of '4' (0x3E).
            if (row[GLYPH_COLUMNS] != '\0' || (rowBits(row, 1) & 0x1C1) != 0)  // columns 0-2, 8
                return false;
        }
    return true;
}
// rowBits turns any character other than '1' into white, so without this check a typing slip in
// the table would compile and simply lose a pixel.
static_assert(validFont(), "9 columns of 0/1, columns 0-2 and 8 clear");

constexpr GlyphBits deriveGlyphBits()
{
    GlyphBits bits = {};
    for (int g = 0; g < GLYPH_COUNT; ++g)
        for (int r = 0; r < GLYPH_ROWS; ++r)
            bits.narrow[g][r] = static_cast<uint16_t>(rowBits(LEGEND_FONT[g][r], 1));
    return bits;
}

// `bits`, a glyph row `width` bits wide with its leftmost pixel highest,
// placed `phase` pixels into a window of `bytes` bytes and written out as
// AND masks, leftmost byte first.
constexpr void putMask(uint64_t bits, int width, int phase, int bytes, uint8_t *mask)
{
    // Moves the row's leftmost pixel to `phase` pixels from the window's top bit. For 0x18, width
    // 9, phase 3 and 2 bytes the shift is 4, giving 0x0180 and the mask bytes FE 7F. The shift
    // must not be negative, which the two size assertions below ensure.
    const uint64_t placed = bits << (8 * bytes - width - phase);
    // Taking bytes by shifting, highest first, makes the mask order independent of the machine's
    // byte order.
    for (int b = 0; b < bytes; ++b)
        mask[b] = static_cast<uint8_t>(~(placed >> (8 * (bytes - 1 - b))));
}

constexpr GlyphMasks deriveGlyphMasks()
{
    GlyphMasks masks = {};
    for (int g = 0; g < GLYPH_COUNT; ++g)
        for (int r = 0; r < GLYPH_ROWS; ++r) {
            // Adjacent cells are 9 pixels apart, so the phase advances by one from cell to cell
            // and all eight occur.
            for (int phase = 0; phase < NARROW_PHASES; ++phase)
                putMask(rowBits(LEGEND_FONT[g][r], 1), GLYPH_COLUMNS, phase, NARROW_MASK_BYTES,
                        masks.narrow[g][phase][r]);
            // Here a phase counts half bytes, hence the factor 4 to get pixels. A cell is 36
            // pixels, four and a half bytes, so neighbouring cells alternate between the two
            // phases.
            for (int phase = 0; phase < WIDE_PHASES; ++phase)
                putMask(rowBits(LEGEND_FONT[g][r], 4), 4 * GLYPH_COLUMNS, 4 * phase, WIDE_MASK_BYTES,
                        masks.wide[g][phase][r]);
        }
    return masks;
}
// The tightest case is exact: 9 + 7 = 16 bits.
static_assert(GLYPH_COLUMNS + NARROW_PHASES - 1 <= 8 * NARROW_MASK_BYTES, "a narrow cell fits its mask");
static_assert(4 * GLYPH_COLUMNS + 4 * (WIDE_PHASES - 1) <= 8 * WIDE_MASK_BYTES, "a wide cell fits its mask");

// A digit's value is its glyph number, so the first ten table entries must stay in order. An
// unknown byte draws as '0' and cannot be told from a real zero.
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
    // The counter is an int because an 8-bit one would wrap before reaching 256.
    for (int c = 0; c < 256; ++c)
        table.glyph[c] = static_cast<uint8_t>(glyphOf(c));
    return table;
}

}  // namespace

constexpr GlyphIndexTable GLYPH_INDEX = deriveGlyphIndex();
constexpr GlyphBits GLYPH_BITS = deriveGlyphBits();
constexpr GlyphMasks GLYPH_MASKS = deriveGlyphMasks();
