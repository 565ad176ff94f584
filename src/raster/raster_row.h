// SPDX-License-Identifier: MIT
// Raster rows: 1 bit per pixel, bit 7 of byte 0 the leftmost pixel,
// 1 white and 0 black. The file's rows are stride bytes each (40 standard,
// 152 fine); the bar row is drawn once, in 64-bit words, into a buffer of
// ROW_PITCH bytes, of which the file takes the first stride, and the legend
// straight into the file's rows.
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

// A row while it is drawn: 64-bit words, pixel 0 in the highest bit of word
// 0 and 1 black. Each drawing ORs its pixels in, so neighbouring drawings
// keep theirs, and the finished row is stored once as the file's bytes.
// Both strides are whole words, so a row is stored word by word.
constexpr int ROW_WORDS = ROW_PITCH / 8;
static_assert(STANDARD_LAYOUT.stride % 8 == 0 && FINE_LAYOUT.stride % 8 == 0, "rows of whole words");

// ORs `width` pixels (1 to 64), `bits` with the leftmost pixel highest,
// into the row from pixel x on. They reach into the word before the one
// holding the last pixel when they start there.
inline void putPixels(uint64_t *words, int x, uint64_t bits, int width)
{
    const int last = x + width - 1;
    const int word = last / 64;
    const int right = 63 - last % 64;  // pixels of that word right of the last one
    words[word] |= bits << right;
    if (x < 64 * word)
        words[word - 1] |= bits >> (64 - right);
}

// Stores the first `bytes` bytes (whole words) of the row as the file holds
// them, 1 white and 0 black: the leftmost pixel in bit 7 of the first byte.
inline void storeRow(const uint64_t *words, int bytes, uint8_t *out)
{
    for (int i = 0; i < bytes / 8; ++i) {
        const uint64_t white = ~words[i];
        for (int b = 0; b < 8; ++b)
            out[8 * i + b] = static_cast<uint8_t>(white >> (56 - 8 * b));
    }
}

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
