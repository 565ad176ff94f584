// SPDX-License-Identifier: MIT
// A small BMP reader for the tests, written from the file format and
// independent of the library's writer: it parses the header fields and
// answers pixel questions in top-down coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The first `count` pixels of a stored 1-bit row (bit 7 of byte 0 the
// leftmost pixel, bit value 0 the palette's first colour, black in every
// file here) as '1' black and '0' white.
inline std::string pixelsOfRow(const uint8_t *row, int count)
{
    std::string s(size_t(count), '0');
    for (int p = 0; p < count; ++p)
        s[size_t(p)] = (row[p / 8] >> (7 - p % 8)) & 1 ? '0' : '1';
    return s;
}

struct BmpImage {
    std::vector<uint8_t> bytes;
    uint32_t fileSize = 0, dataOffset = 0, infoSize = 0, imageSize = 0;
    int32_t width = 0, height = 0;
    uint16_t planes = 0, bitsPerPixel = 0;
    uint32_t compression = 0;
    int stride = 0;

    static uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
    static uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

    // Parses a whole file's bytes; false when it is not a 1-bit BMP this
    // reader understands.
    bool parse(std::vector<uint8_t> file)
    {
        bytes = std::move(file);
        if (bytes.size() < 62 || bytes[0] != 'B' || bytes[1] != 'M')
            return false;
        const uint8_t *b = bytes.data();
        fileSize = le32(b + 2);
        dataOffset = le32(b + 10);
        infoSize = le32(b + 14);
        width = int32_t(le32(b + 18));
        height = int32_t(le32(b + 22));
        planes = le16(b + 26);
        bitsPerPixel = le16(b + 28);
        compression = le32(b + 30);
        imageSize = le32(b + 34);
        stride = (width + 31) / 32 * 4;
        return bitsPerPixel == 1 && height > 0 && fileSize == bytes.size() &&
               dataOffset + uint64_t(stride) * uint64_t(height) <= bytes.size();
    }

    // Row y counted from the top of the image.
    const uint8_t *row(int y) const { return bytes.data() + dataOffset + size_t(height - 1 - y) * size_t(stride); }

    // The palette colour (B, G, R packed as 0xRRGGBB) of pixel (x, y) from the top.
    uint32_t colour(int x, int y) const
    {
        const int index = (row(y)[x / 8] >> (7 - x % 8)) & 1;
        const uint8_t *entry = bytes.data() + 54 + 4 * index;
        return uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
    }
    bool black(int x, int y) const { return colour(x, y) == 0x000000; }

    // Pixel row y as '1' (black) and '0' (white), one character per pixel.
    std::string pixels(int y) const
    {
        std::string s(size_t(width), '0');
        for (int x = 0; x < width; ++x)
            s[size_t(x)] = black(x, y) ? '1' : '0';
        return s;
    }
};
