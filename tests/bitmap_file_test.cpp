// SPDX-License-Identifier: MIT
// The header bytes, the order of rows in the file and the code for a file
// that was cut short.
#include "interface/bitmap_file.h"

#include "support/bmp_reader.h"
#include "support/checked_symbol.h"
#include "support/example.h"
#include "support/layouts.h"
#include "support/legend_model.h"
#include "support/symbol_decoder.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Checks three things about each bitmap layout: its 62-byte header, the pixel rows that follow,
// and the result code for a file cut short. Expected values come from literal bytes or from the
// tests' own models of layout, bars and legend, so library output is compared with a separate
// statement of it. The header tests come first, and the rendering test then relies on bitmapHeader
// when it compares the start of each file.
TEST(BitmapHeader, StandardLayoutBytes)
{
    const BitmapHeader &header = bitmapHeader(STANDARD_LAYOUT);
    // The sizes agree with each other: 300 one-bit pixels need 37.5 bytes, padded to a multiple of
    // four as BMP requires, so 40. 40 * 90 rows = 3600, and 62 more for the header = 3662
    // (0x0E4E).
    const std::vector<uint8_t> expected = {
        0x42, 0x4D, 0x4E, 0x0E, 0x00, 0x00,  // "BM", 3662
        0, 0, 0, 0, 62, 0, 0, 0,             // reserved, pixel data offset
        40, 0, 0, 0, 0x2C, 0x01, 0, 0,       // information header size, width 300
        90, 0, 0, 0, 1, 0, 1, 0,             // height 90, 1 plane, 1 bit per pixel
        0, 0, 0, 0, 0x10, 0x0E, 0, 0,        // no compression, 3600 bytes of pixels
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,     // palette: 0 black, 1 white
    };
    EXPECT_EQ(std::vector<uint8_t>(header.bytes, header.bytes + 62), expected);
}

TEST(BitmapHeader, FineLayoutSizes)
{
    const BitmapHeader &header = bitmapHeader(FINE_LAYOUT);
    // Lowest address is the least significant byte, whatever the host's order: 4E 0E 00 00 reads
    // as 0x0E4E = 3662.
    auto le32 = [&](int at) {
        return header.bytes[at] | header.bytes[at + 1] << 8 | header.bytes[at + 2] << 16 | header.bytes[at + 3] << 24;
    };
    EXPECT_EQ(le32(2), layouts::FINE.fileSize);
    EXPECT_EQ(le32(18), layouts::FINE.width);
    EXPECT_EQ(le32(22), layouts::HEIGHT);
    EXPECT_EQ(le32(34), layouts::FINE.stride * layouts::HEIGHT);
    EXPECT_EQ(fileSize(FINE_LAYOUT), layouts::FINE.fileSize);
    EXPECT_EQ(fileSize(FINE_REDUCED_LAYOUT), layouts::FINE_REDUCED.fileSize);
    EXPECT_EQ(fileSize(STANDARD_LAYOUT), layouts::STANDARD.fileSize);
}

TEST(BitmapFile, HeaderLegendBottomRowFirstThenTheBarRowSixtyFiveTimes)
{
    // The rows as the tests' models draw them, top row first: the example's
    // modules as bars (support/layouts.h) and its legend (support/legend_model.h).
    CheckedSymbol symbol = checkedSymbol(EXAMPLE_DATA);
    const legend_model::Lines lines = legend_model::linesOf(gs1ElementString(EXAMPLE_DATA).substr(2));
    const struct { ImageLayout layout; const TestLayout &stated; } cases[] = {
        {STANDARD_LAYOUT, layouts::STANDARD}, {FINE_LAYOUT, layouts::FINE}, {FINE_REDUCED_LAYOUT, layouts::FINE_REDUCED}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stated.name);
        // Counts the padding at the end of a stored row too: 40 bytes give 320 pixels for an image
        // 300 wide, so the comparison also requires the padding bits to be 0.
        const int storedPixels = c.stated.stride * 8;
        std::string bars = barPixels(EXAMPLE_MODULES, c.stated);
        bars.resize(size_t(storedPixels), '0');

        static BitmapFile file;
        // The buffer is reused by each case; the fill keeps rows of the previous layout from
        // passing as this one's and marks bytes that were not written.
        std::memset(&file, 0xEE, sizeof file);
        ASSERT_EQ(renderBitmap(c.layout, symbol.tokens, file), c.stated.fileSize);

        EXPECT_EQ(std::memcmp(file.bytes, bitmapHeader(c.layout).bytes, 62), 0);
        const uint8_t *rows = file.bytes + 62;
        for (int fileRow = 0; fileRow < layouts::HEIGHT; ++fileRow) {
            // File row 0 is row 89 from the top, the legend's last; file row 24 is row 65, the
            // legend's first; file rows 25 to 89 are bars.
            const int fromTop = layouts::HEIGHT - 1 - fileRow;  // the file stores the bottom row first
            const std::string expected = fromTop < layouts::BAR_ROWS ? bars
                                                      : legend_model::rowPixels(lines, c.stated, fromTop - layouts::BAR_ROWS, storedPixels);
            ASSERT_EQ(pixelsOfRow(rows + size_t(fileRow) * size_t(c.stated.stride), storedPixels), expected)
                << "file row " << fileRow << ", row " << fromTop << " from the top";
        }
        // A layout that fills the whole buffer has no byte after its end to look at.
        if (c.stated.fileSize < MAX_FILE_SIZE) {
            EXPECT_EQ(file.bytes[c.stated.fileSize], 0xEE) << "nothing written past the end";
        }
    }
}

TEST(BitmapFile, ShortFileNamesThePartOfItsFirstMissingByte)
{
    struct Case { ImageLayout layout; long written; int32_t code; };
    // A count of bytes written is also the offset of the first missing byte. For the standard
    // layout the legend's 25 rows end at 62 + 25 * 40 = 1062, so 1061 bytes still lack legend and
    // 1062 lack only bars.
    const Case cases[] = {
        {STANDARD_LAYOUT, 0, RESULT_HEADER_WRITE_FAILED},
        {STANDARD_LAYOUT, 61, RESULT_HEADER_WRITE_FAILED},
        {STANDARD_LAYOUT, 62, RESULT_LEGEND_WRITE_FAILED},
        {STANDARD_LAYOUT, 62 + 25 * layouts::STANDARD.stride - 1, RESULT_LEGEND_WRITE_FAILED},
        {STANDARD_LAYOUT, 62 + 25 * layouts::STANDARD.stride, RESULT_BAR_WRITE_FAILED},
        {STANDARD_LAYOUT, layouts::STANDARD.fileSize - 1, RESULT_BAR_WRITE_FAILED},
        {FINE_LAYOUT, 61, RESULT_HEADER_WRITE_FAILED},
        {FINE_LAYOUT, 62 + 25 * layouts::FINE.stride - 1, RESULT_LEGEND_WRITE_FAILED},
        {FINE_LAYOUT, 62 + 25 * layouts::FINE.stride, RESULT_BAR_WRITE_FAILED},
    };
    for (const Case &c : cases)
        EXPECT_EQ(writeFailureResult(c.layout, c.written), c.code) << c.layout.width << " px, " << c.written << " bytes";
}
