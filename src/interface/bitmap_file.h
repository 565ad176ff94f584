// SPDX-License-Identifier: MIT
// The output file: a 1-bit BMP of 90 rows, written in one piece.
//
// BitmapHeader, 14 + 40 + 8 = 62 bytes, little-endian:
//
//   offset size field                       standard    fine
//    0     2    signature "BM"              42 4D       42 4D
//    2     4    file size = stride*90 + 62  3662        13742
//    6     4    reserved                    0           0
//   10     4    offset of the pixel data    62          62
//   14     4    information header size     40          40
//   18     4    width in pixels             300         1200
//   22     4    height, positive: bottom-up 90          90
//   26     2    colour planes               1           1
//   28     2    bits per pixel              1           1
//   30     4    compression (none)          0           0
//   34     4    pixel data size = stride*90 3600        13680
//   38     8    pixels per metre, x and y   0           0
//   46     8    colours used, important     0           0
//   54     4    palette 0: B G R 0          black       black
//   58     4    palette 1: B G R 0          white       white
//
// The pixel data follow: legend rows 24 down to 0 (the bottom of the image
// comes first), then the bar row 65 times.
#pragma once

#include "raster/raster_row.h"
#include "symbol/token_buffer.h"

#include <cstddef>
#include <cstdint>

constexpr int BITMAP_HEADER_SIZE = 14 + 40 + 2 * 4;  // file header, information header, two palette entries
static_assert(BITMAP_HEADER_SIZE == 62, "");
constexpr int MAX_FILE_SIZE = BITMAP_HEADER_SIZE + ROW_PITCH * IMAGE_ROWS;  // 62 + 152 * 90 = 13742, the fine file

struct BitmapHeader {
    uint8_t bytes[BITMAP_HEADER_SIZE];
};

// The whole file as it goes to disk, placed so that its pixel data start
// on a 64-byte boundary: two bytes of nothing, then the 62 header bytes.
// Both strides are whole 8-byte words, so every row then starts on a word
// and the words the rows are drawn and copied in straddle as few cache
// lines as they can.
struct alignas(64) BitmapFile {
    uint8_t lead[64 - BITMAP_HEADER_SIZE];
    uint8_t bytes[MAX_FILE_SIZE];
};
static_assert(offsetof(BitmapFile, bytes) + BITMAP_HEADER_SIZE == 64, "the rows start a cache line");

inline int fileSize(const ImageLayout &layout) { return BITMAP_HEADER_SIZE + layout.stride * IMAGE_ROWS; }

// The 62 header bytes of the layout.
const BitmapHeader &bitmapHeader(const ImageLayout &layout);

// Renders the whole file image into the first fileSize(layout) bytes of
// `file`: completes the symbol in `tokens` (the data check digit at offset
// 47, the symbol check at token 24), then writes the header, the legend of
// the data and check digit drawn straight into its rows, and the bar row of
// the 26 token values 65 times. The data in `tokens` must have passed
// copyData; nothing here can fail. Returns the size (3662 or 13742).
int renderBitmap(const ImageLayout &layout, TokenBuffer &tokens, BitmapFile &file);

// The result code for a file whose first `written` bytes reached the
// operating system and no more: the code of the part holding byte `written`
// (202 header, 203 legend rows, 204 bar rows).
int32_t writeFailureResult(const ImageLayout &layout, long written);

// Creates or truncates `path` and writes the first fileSize(layout) bytes of
// the rendered file image with one write.
// Returns 0 when every byte was accepted and the file closed without error;
// 201 when the file cannot be created; otherwise the code of the part where
// the first missing byte lies, 204 when only the close failed. A file that
// was created is always closed and left in place.
int32_t writeBitmap(const char *path, const ImageLayout &layout, const BitmapFile &file);
