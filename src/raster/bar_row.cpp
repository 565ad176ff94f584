// SPDX-License-Identifier: MIT
// The bar row, drawn a symbol character at a time: every character's pixels
// are worked out when the library is compiled, as AND masks at each place a
// character can start within a byte, the way the legend's glyphs are; a call
// whitens the row and ANDs in one mask per token.
#include "raster/bar_row.h"

#include "symbol/code128_patterns.h"

#include <cstddef>
#include <cstring>

namespace {

/*---- The characters' pixels ----*/

// Pixels of value v's pattern, bar 1, leftmost pixel highest: `scale` per
// module, and with `reduce` the rightmost pixel of each bar white. Every
// pattern starts with a bar and ends with a space, the stop character's
// termination bar excepted, which the quiet zone follows: so a bar's
// rightmost pixel is known within its own character.
constexpr uint64_t patternPixels(int v, int scale, bool reduce)
{
    uint64_t bits = 0;
    const char *pattern = PATTERN_TABLE[v];
    for (int j = 0; pattern[j] != '\0'; ++j) {
        const int pixels = (pattern[j] - '0') * scale;
        const bool bar = j % 2 == 0;
        for (int p = 0; p < pixels; ++p)
            bits = (bits << 1) | (bar && !(reduce && p == pixels - 1) ? 1u : 0u);
    }
    return bits;
}

constexpr int patternModules(int v) { return v == STOP_VALUE ? STOP_MODULES : CHARACTER_MODULES; }

// Standard layout: a character of up to 13 pixels starting at any of the 8
// bits of a byte fits 4 bytes. Fine layout: up to 52 pixels starting at
// either half of a byte fit 8.
constexpr int NARROW_PHASES = 8;
constexpr int NARROW_BYTES = 4;
constexpr int WIDE_PHASES = 2;
constexpr int WIDE_BYTES = 8;
static_assert(STOP_MODULES + NARROW_PHASES - 1 <= 8 * NARROW_BYTES, "");
static_assert(4 * STOP_MODULES + 4 * (WIDE_PHASES - 1) <= 8 * WIDE_BYTES, "");

struct BarMasks {
    uint8_t narrow[PATTERN_COUNT][NARROW_PHASES][NARROW_BYTES];
    uint8_t wide[PATTERN_COUNT][WIDE_PHASES][WIDE_BYTES];
    uint8_t reduced[PATTERN_COUNT][WIDE_PHASES][WIDE_BYTES];
};

constexpr BarMasks deriveBarMasks()
{
    BarMasks masks = {};
    for (int v = 0; v < PATTERN_COUNT; ++v) {
        const int modules = patternModules(v);
        for (int phase = 0; phase < NARROW_PHASES; ++phase)
            putAndMask(patternPixels(v, 1, false), modules, phase, NARROW_BYTES, masks.narrow[v][phase]);
        for (int phase = 0; phase < WIDE_PHASES; ++phase) {
            putAndMask(patternPixels(v, 4, false), 4 * modules, 4 * phase, WIDE_BYTES, masks.wide[v][phase]);
            putAndMask(patternPixels(v, 4, true), 4 * modules, 4 * phase, WIDE_BYTES, masks.reduced[v][phase]);
        }
    }
    return masks;
}

constexpr BarMasks BAR_MASKS = deriveBarMasks();

// Token t starts at module 11t: pixel 11t in the standard layout, 44t in
// the fine one. The last token's mask ends at byte 37 of a 40-byte row and
// at byte 144 of a 152-byte one.
static_assert((CHARACTER_MODULES * (TOKEN_COUNT - 1)) / 8 + NARROW_BYTES <= STANDARD_LAYOUT.stride, "");
static_assert((4 * CHARACTER_MODULES * (TOKEN_COUNT - 1)) / 8 + WIDE_BYTES <= FINE_LAYOUT.stride, "");

/*---- Drawing ----*/

template <typename Word, int SCALE, size_t PHASES>
void drawSymbol(const SymbolValues &values, const uint8_t (&masks)[PATTERN_COUNT][PHASES][sizeof(Word)],
                uint8_t *row)
{
    for (int t = 0; t < TOKEN_COUNT; ++t) {
        const int pixel = SCALE * CHARACTER_MODULES * t;
        andMask<Word>(row + pixel / 8, masks[values.of[t]][pixel % 8 / SCALE]);
    }
}

}  // namespace

void drawBarRow(const SymbolValues &values, const ImageLayout &layout, BarRow &row)
{
    std::memset(row.bytes, WHITE_BYTE, sizeof row.bytes);
    if (!layout.fine)
        drawSymbol<uint32_t, 1>(values, BAR_MASKS.narrow, row.bytes);
    else if (layout.barReduction)
        drawSymbol<uint64_t, 4>(values, BAR_MASKS.reduced, row.bytes);
    else
        drawSymbol<uint64_t, 4>(values, BAR_MASKS.wide, row.bytes);
}
