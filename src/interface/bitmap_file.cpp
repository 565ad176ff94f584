// SPDX-License-Identifier: MIT
#include "interface/bitmap_file.h"

#include "interface/file_output.h"

#include "quvin.h"

#include <cstring>

/*---- Header ----*/

namespace {

void putLe16(uint8_t *at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void putLe32(uint8_t *at, uint32_t v)
{
    putLe16(at, v & 0xFFFF);
    putLe16(at + 2, v >> 16);
}

}  // namespace

void fillBitmapHeader(const ImageLayout &layout, BitmapHeader &header)
{
    const auto pixelBytes = static_cast<uint32_t>(layout.stride * IMAGE_ROWS);
    uint8_t *h = header.bytes;
    std::memset(h, 0, sizeof header.bytes);
    h[0] = 'B';
    h[1] = 'M';
    putLe32(h + 2, pixelBytes + BITMAP_HEADER_SIZE);
    putLe32(h + 10, BITMAP_HEADER_SIZE);
    putLe32(h + 14, 40);
    putLe32(h + 18, static_cast<uint32_t>(layout.width));
    putLe32(h + 22, IMAGE_ROWS);
    putLe16(h + 26, 1);
    putLe16(h + 28, 1);
    putLe32(h + 34, pixelBytes);
    // Offsets 38..53 stay 0; palette entry 0 (offset 54) is black.
    std::memset(h + 58, 0xFF, 3);  // palette entry 1: white
}

/*---- File ----*/

namespace {

// The rows with the stride as a constant, so that each row is a copy of
// known size that the compiler lays out as a few wide moves. Every bar row
// is copied from the bar row itself rather than from a copy just made in
// the file: reading back bytes whose stores are still pending would stall.
template <size_t STRIDE>
uint8_t *copyRows(const LegendCanvas &canvas, const BarRow &barRow, uint8_t *at)
{
    for (int y = LEGEND_ROWS - 1; y >= 0; --y, at += STRIDE)
        std::memcpy(at, canvas.rows[y], STRIDE);
    for (int i = 0; i < BAR_ROWS; ++i, at += STRIDE)
        std::memcpy(at, barRow.bytes, STRIDE);
    return at;
}

}  // namespace

int assembleBitmap(const ImageLayout &layout, const BitmapHeader &header,
                   const LegendCanvas &canvas, const BarRow &barRow, BitmapFile &file)
{
    uint8_t *at = file.bytes;
    std::memcpy(at, header.bytes, BITMAP_HEADER_SIZE);
    at += BITMAP_HEADER_SIZE;
    at = layout.fine ? copyRows<FINE_LAYOUT.stride>(canvas, barRow, at)
                     : copyRows<STANDARD_LAYOUT.stride>(canvas, barRow, at);
    return static_cast<int>(at - file.bytes);
}

int32_t writeFailureResult(const ImageLayout &layout, long written)
{
    if (written < BITMAP_HEADER_SIZE)
        return RESULT_HEADER_WRITE_FAILED;
    if (written < BITMAP_HEADER_SIZE + LEGEND_ROWS * layout.stride)
        return RESULT_LEGEND_WRITE_FAILED;
    return RESULT_BAR_WRITE_FAILED;
}

int32_t writeBitmap(const char *path, const ImageLayout &layout, const BitmapFile &file)
{
    const long size = fileSize(layout);
    const FileOutput out = writeWholeFile(path, file.bytes, size);
    if (!out.opened)
        return RESULT_OPEN_FAILED;
    if (out.written < size)
        return writeFailureResult(layout, out.written);
    if (!out.closed)
        return RESULT_BAR_WRITE_FAILED;
    return RESULT_OK;
}
