// SPDX-License-Identifier: MIT
// The two raster layouts of the image: how wide a row is, how many bytes of
// it reach the file, and how modules and glyph columns become pixels.
#pragma once

#include <cstdint>

struct ImageLayout {
    int32_t width;      // pixels: 300 or 1200
    int32_t stride;     // bytes of each row in the file: 40 or 152
    bool fine;          // four pixels per module and per glyph column (else one)
    bool barReduction;  // rightmost pixel of every bar turned white (fine only)
};

// Rows are padded to whole 32-bit words: (300 + 31) / 32 * 4 = 40 and
// (1200 + 31) / 32 * 4 = 152 bytes.
constexpr ImageLayout STANDARD_LAYOUT = {300, 40, false, false};
constexpr ImageLayout FINE_LAYOUT = {1200, 152, true, false};
constexpr ImageLayout FINE_REDUCED_LAYOUT = {1200, 152, true, true};

static_assert(STANDARD_LAYOUT.stride == (STANDARD_LAYOUT.width + 31) / 32 * 4, "");
static_assert(FINE_LAYOUT.stride == (FINE_LAYOUT.width + 31) / 32 * 4, "");
