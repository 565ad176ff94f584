// SPDX-License-Identifier: MIT
#include "interface/bitmap_file.h"

#include "interface/file_output.h"

#include "raster/bar_row.h"
#include "raster/legend.h"

#include "quvin.h"

#include <cstring>

/*---- Header ----*/

namespace {

constexpr void putLe16(uint8_t *at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

constexpr void putLe32(uint8_t *at, uint32_t v)
{
    putLe16(at, v & 0xFFFF);
    putLe16(at + 2, v >> 16);
}

// The header of a layout, built when the library is compiled.
constexpr BitmapHeader deriveHeader(const ImageLayout &layout)
{
    const auto pixelBytes = static_cast<uint32_t>(layout.stride * IMAGE_ROWS);
    BitmapHeader header = {};
    uint8_t *h = header.bytes;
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
    h[58] = h[59] = h[60] = 0xFF;  // palette entry 1: white
    return header;
}

constexpr BitmapHeader STANDARD_HEADER = deriveHeader(STANDARD_LAYOUT);
constexpr BitmapHeader FINE_HEADER = deriveHeader(FINE_LAYOUT);

}  // namespace

const BitmapHeader &bitmapHeader(const ImageLayout &layout)
{
    return layout.fine ? FINE_HEADER : STANDARD_HEADER;
}

/*---- File ----*/

namespace {

// The bar row with the stride as a constant, so that each copy is of known
// size. The row is taken into a copy of its own first, whose address nothing
// else has: the compiler then knows that no store into the file changes it
// and keeps it in registers, so that each copy is a few wide stores.
template <size_t STRIDE>
void repeatBarRow(const BarRow &barRow, uint8_t *at)
{
    uint8_t row[STRIDE];
    std::memcpy(row, barRow.bytes, STRIDE);
    for (int i = 0; i < BAR_ROWS; ++i, at += STRIDE)
        std::memcpy(at, row, STRIDE);
}

}  // namespace

int assembleBitmap(const ImageLayout &layout, const TokenBuffer &tokens, const SymbolValues &values,
                   BitmapFile &file)
{
    uint8_t *at = file.bytes;
    std::memcpy(at, bitmapHeader(layout).bytes, BITMAP_HEADER_SIZE);
    at += BITMAP_HEADER_SIZE;
    drawLegend(tokens, layout, at);
    at += LEGEND_ROWS * layout.stride;

    BarRow barRow;
    drawBarRow(values, layout, barRow);
    if (layout.fine)
        repeatBarRow<FINE_LAYOUT.stride>(barRow, at);
    else
        repeatBarRow<STANDARD_LAYOUT.stride>(barRow, at);
    return fileSize(layout);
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
