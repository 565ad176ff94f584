// SPDX-License-Identifier: MIT
// The bar row, drawn a symbol character at a time: every character's pixels
// are worked out when the library is compiled, at one and at four pixels a
// module; a call ORs each token's pixels into the row at the token's place
// and stores the row.
#include "raster/bar_row.h"

#include "symbol/code128_patterns.h"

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

// The stop character, the widest, is 52 pixels in the fine layout: every
// pattern fits one drawing of up to 64 pixels.
static_assert(4 * STOP_MODULES <= 64, "");

struct BarPixels {
    uint64_t narrow[PATTERN_COUNT];   // standard: a pixel a module
    uint64_t wide[PATTERN_COUNT];     // fine: four pixels a module
    uint64_t reduced[PATTERN_COUNT];  // fine with bar reduction
};

constexpr BarPixels deriveBarPixels()
{
    BarPixels pixels = {};
    for (int v = 0; v < PATTERN_COUNT; ++v) {
        pixels.narrow[v] = patternPixels(v, 1, false);
        pixels.wide[v] = patternPixels(v, 4, false);
        pixels.reduced[v] = patternPixels(v, 4, true);
    }
    return pixels;
}

constexpr BarPixels BAR_PIXELS = deriveBarPixels();

// Token t starts at module 11t: pixel 11t in the standard layout, 44t in
// the fine one. The stop character ends at pixel 288 of a 320-pixel row and
// at pixel 1152 of a 1216-pixel one.
static_assert(CHARACTER_MODULES * (TOKEN_COUNT - 1) + STOP_MODULES <= 8 * STANDARD_LAYOUT.stride, "");
static_assert(4 * (CHARACTER_MODULES * (TOKEN_COUNT - 1) + STOP_MODULES) <= 8 * FINE_LAYOUT.stride, "");

/*---- Drawing ----*/

template <int SCALE>
void drawSymbol(const SymbolValues &values, const uint64_t (&pixels)[PATTERN_COUNT], uint64_t *words)
{
    for (int t = 0; t < TOKEN_COUNT; ++t) {
        const int v = values.of[t];
        putPixels(words, SCALE * CHARACTER_MODULES * t, pixels[v], SCALE * patternModules(v));
    }
}

}  // namespace

void drawBarRow(const SymbolValues &values, const ImageLayout &layout, BarRow &row)
{
    uint64_t words[ROW_WORDS] = {};
    if (!layout.fine)
        drawSymbol<1>(values, BAR_PIXELS.narrow, words);
    else if (layout.barReduction)
        drawSymbol<4>(values, BAR_PIXELS.reduced, words);
    else
        drawSymbol<4>(values, BAR_PIXELS.wide, words);
    storeRow(words, ROW_PITCH, row.bytes);
}
