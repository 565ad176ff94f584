// SPDX-License-Identifier: MIT
// The header bytes, the order of rows in the file and the code for a file
// that was cut short.
#include "interface/bitmap_file.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(BitmapHeader, StandardLayoutBytes)
{
    BitmapHeader header;
    std::memset(&header, 0xAA, sizeof header);
    fillBitmapHeader(STANDARD_LAYOUT, header);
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
    BitmapHeader header;
    fillBitmapHeader(FINE_LAYOUT, header);
    auto le32 = [&](int at) {
        return header.bytes[at] | header.bytes[at + 1] << 8 | header.bytes[at + 2] << 16 | header.bytes[at + 3] << 24;
    };
    EXPECT_EQ(le32(2), 13742);
    EXPECT_EQ(le32(18), 1200);
    EXPECT_EQ(le32(22), 90);
    EXPECT_EQ(le32(34), 13680);
    EXPECT_EQ(fileSize(FINE_LAYOUT), 13742);
    EXPECT_EQ(fileSize(STANDARD_LAYOUT), 3662);
}

TEST(BitmapFile, LegendBottomRowFirstThenTheBarRowSixtyFiveTimes)
{
    LegendCanvas canvas;
    for (int y = 0; y < LEGEND_ROWS; ++y)
        std::memset(canvas.rows[y], y, ROW_PITCH);
    BarRow bar;
    std::memset(bar.bytes, 0xB0, ROW_PITCH);
    for (const ImageLayout &layout : {STANDARD_LAYOUT, FINE_LAYOUT}) {
        SCOPED_TRACE(layout.width);
        BitmapHeader header;
        fillBitmapHeader(layout, header);
        static BitmapFile file;
        std::memset(&file, 0xEE, sizeof file);
        ASSERT_EQ(assembleBitmap(layout, header, canvas, bar, file), fileSize(layout));

        EXPECT_EQ(std::memcmp(file.bytes, header.bytes, 62), 0);
        const uint8_t *rows = file.bytes + 62;
        for (int fileRow = 0; fileRow < IMAGE_ROWS; ++fileRow) {
            const uint8_t want = fileRow < LEGEND_ROWS ? uint8_t(LEGEND_ROWS - 1 - fileRow) : 0xB0;
            for (int i = 0; i < layout.stride; ++i)
                ASSERT_EQ(rows[fileRow * layout.stride + i], want) << "file row " << fileRow << " byte " << i;
        }
        if (fileSize(layout) < MAX_FILE_SIZE) {
            EXPECT_EQ(file.bytes[fileSize(layout)], 0xEE) << "nothing written past the end";
        }
    }
}

TEST(BitmapFile, ShortFileNamesThePartOfItsFirstMissingByte)
{
    struct Case { ImageLayout layout; long written; int32_t code; };
    const Case cases[] = {
        {STANDARD_LAYOUT, 0, RESULT_HEADER_WRITE_FAILED},
        {STANDARD_LAYOUT, 61, RESULT_HEADER_WRITE_FAILED},
        {STANDARD_LAYOUT, 62, RESULT_LEGEND_WRITE_FAILED},
        {STANDARD_LAYOUT, 62 + 25 * 40 - 1, RESULT_LEGEND_WRITE_FAILED},
        {STANDARD_LAYOUT, 62 + 25 * 40, RESULT_BAR_WRITE_FAILED},
        {STANDARD_LAYOUT, 3661, RESULT_BAR_WRITE_FAILED},
        {FINE_LAYOUT, 61, RESULT_HEADER_WRITE_FAILED},
        {FINE_LAYOUT, 62 + 25 * 152 - 1, RESULT_LEGEND_WRITE_FAILED},
        {FINE_LAYOUT, 62 + 25 * 152, RESULT_BAR_WRITE_FAILED},
    };
    for (const Case &c : cases)
        EXPECT_EQ(writeFailureResult(c.layout, c.written), c.code) << c.layout.width << " px, " << c.written << " bytes";
}
