// SPDX-License-Identifier: MIT
// Raster rows: 1 bit per pixel, bit 7 of byte 0 the leftmost pixel,
// 1 white and 0 black. The file's rows are stride bytes each (40 standard,
// 152 fine); the bar row is drawn once into a buffer of ROW_PITCH bytes, of
// which the file takes the first stride, and the legend straight into the
// file's rows.
//
// In the fine layout a module or glyph column is one 4-bit half of a byte:
// index k lies in byte k / 2, the upper half for even k.
#pragma once

#include "raster/image_layout.h"

#include <cstdint>
#include <cstring>

// A row buffer holds the widest row the file takes.
constexpr int ROW_PITCH = FINE_LAYOUT.stride;
static_assert(ROW_PITCH == 152 && STANDARD_LAYOUT.stride <= ROW_PITCH, "");
constexpr int BAR_ROWS = 65;
constexpr int LEGEND_ROWS = 2 * 11 + 3;  // two lines of 11-row glyphs, three white rows below
constexpr int IMAGE_ROWS = BAR_ROWS + LEGEND_ROWS;
static_assert(IMAGE_ROWS == 90, "");

constexpr uint8_t WHITE_BYTE = 0xFF;

struct BarRow {
    uint8_t bytes[ROW_PITCH];
};

// `bits`, `width` pixels with the leftmost highest (1 black), placed
// `phase` pixels into a window of `bytes` bytes and written out as the bytes
// to AND into a row there, leftmost byte first: 0 where a pixel is black,
// 1 everywhere else, so that neighbouring drawings keep their pixels.
constexpr void putAndMask(uint64_t bits, int width, int phase, int bytes, uint8_t *mask)
{
    const uint64_t placed = bits << (8 * bytes - width - phase);
    for (int b = 0; b < bytes; ++b)
        mask[b] = static_cast<uint8_t>(~(placed >> (8 * (bytes - 1 - b))));
}

// ANDs sizeof(Word) mask bytes into the row bytes from `at`, as one word.
template <typename Word>
inline void andMask(uint8_t *at, const uint8_t (&mask)[sizeof(Word)])
{
    Word m, bits;
    std::memcpy(&m, mask, sizeof m);
    std::memcpy(&bits, at, sizeof bits);
    bits &= m;
    std::memcpy(at, &bits, sizeof bits);
}
