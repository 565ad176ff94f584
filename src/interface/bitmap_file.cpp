// SPDX-License-Identifier: MIT
#include "interface/bitmap_file.h"

#include "interface/file_output.h"

#include "raster/bar_row.h"
#include "raster/legend.h"

#include "symbol/check_characters.h"

#include "quvin.h"

#include <cstring>

/*---- Header ----*/

namespace {

// Stores little-endian fields one after another, the way the field table in
// bitmap_file.h reads: each put takes the next 2 or 4 bytes.
struct HeaderCursor {
    uint8_t *at;

    constexpr void put16(uint32_t v)
    {
        *at++ = static_cast<uint8_t>(v);
        *at++ = static_cast<uint8_t>(v >> 8);
    }

    constexpr void put32(uint32_t v)
    {
        put16(v & 0xFFFF);
        put16(v >> 16);
    }
};

struct DerivedHeader {
    BitmapHeader header;
    int length;  // bytes the fields took
};

// The header of a layout, built when the library is compiled.
constexpr DerivedHeader deriveHeader(const ImageLayout &layout)
{
    const auto pixelBytes = static_cast<uint32_t>(layout.stride * IMAGE_ROWS);
    DerivedHeader derived = {};
    HeaderCursor c = {derived.header.bytes};
    // File header, 14 bytes.
    c.put16('B' | 'M' << 8);                                // signature "BM"
    c.put32(BITMAP_HEADER_SIZE + pixelBytes);               // file size
    c.put32(0);                                             // reserved
    c.put32(BITMAP_HEADER_SIZE);                            // offset of the pixel data
    // Information header, 40 bytes.
    c.put32(40);                                            // its size
    c.put32(static_cast<uint32_t>(layout.width));           // width in pixels
    c.put32(IMAGE_ROWS);                                    // height, positive: bottom-up
    c.put16(1);                                             // colour planes
    c.put16(1);                                             // bits per pixel
    c.put32(0);                                             // compression: none
    c.put32(pixelBytes);                                    // pixel data size
    c.put32(0);                                             // pixels per metre, x
    c.put32(0);                                             // pixels per metre, y
    c.put32(0);                                             // colours used: all
    c.put32(0);                                             // important colours: all
    // Palette, 2 entries of B G R 0.
    c.put32(0x000000);                                      // 0: black
    c.put32(0xFFFFFF);                                      // 1: white
    derived.length = static_cast<int>(c.at - derived.header.bytes);
    return derived;
}

constexpr DerivedHeader STANDARD_HEADER = deriveHeader(STANDARD_LAYOUT);
constexpr DerivedHeader FINE_HEADER = deriveHeader(FINE_LAYOUT);
static_assert(STANDARD_HEADER.length == BITMAP_HEADER_SIZE && FINE_HEADER.length == BITMAP_HEADER_SIZE,
              "the fields fill the header exactly");

}  // namespace

const BitmapHeader &bitmapHeader(const ImageLayout &layout)
{
    return layout.fine ? FINE_HEADER.header : STANDARD_HEADER.header;
}

/*---- File ----*/

namespace {

// The bar row, then the rows written so far copied after themselves until
// there are BAR_ROWS: 1, 2, 4, ... 64 rows and the last one. Each copy is
// one large block, which the C library copies in its widest stores.
void repeatBarRow(const BarRow &barRow, int stride, uint8_t *at)
{
    std::memcpy(at, barRow.bytes, static_cast<size_t>(stride));
    for (int rows = 1; rows < BAR_ROWS;) {
        const int more = rows < BAR_ROWS - rows ? rows : BAR_ROWS - rows;
        std::memcpy(at + rows * stride, at, static_cast<size_t>(more * stride));
        rows += more;
    }
}

}  // namespace

int renderBitmap(const ImageLayout &layout, TokenBuffer &tokens, BitmapFile &file)
{
    computeDataCheckDigit(tokens);
    SymbolValues values;
    computeSymbolCheck(tokens, values);

    uint8_t *at = file.bytes;
    std::memcpy(at, bitmapHeader(layout).bytes, BITMAP_HEADER_SIZE);
    at += BITMAP_HEADER_SIZE;
    drawLegend(tokens, layout, at);
    at += LEGEND_ROWS * layout.stride;

    BarRow barRow;
    drawBarRow(values, layout, barRow);
    repeatBarRow(barRow, layout.stride, at);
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
