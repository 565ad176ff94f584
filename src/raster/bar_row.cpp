// SPDX-License-Identifier: MIT
// The bar row, drawn a byte at a time: eight module characters are packed
// into one byte of bar bits, which is the row byte itself in the standard
// layout and widens through a table to four row bytes in the fine one.
#include "raster/bar_row.h"

#include <cstring>

namespace {

constexpr int MODULE_BYTES = SYMBOL_MODULES / 8;  // 36: the symbol ends on a byte boundary
static_assert(SYMBOL_MODULES % 8 == 0, "");

/*---- Packing ----*/

// Modules m[0..7] as one byte, m[0] in bit 7, 1 for a bar: bit 0 of each
// character ('1' is 0x31, '0' is 0x30) moved into place by one multiply.
// The eight bits land on distinct positions of the product, so no two of
// them meet and nothing carries into the top byte.
uint8_t barBits(const char *m)
{
    uint64_t chars;  // m[j] in bits 8j..8j+7
    std::memcpy(&chars, m, sizeof chars);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    chars = __builtin_bswap64(chars);
#endif
    return static_cast<uint8_t>(((chars & 0x0101010101010101u) * 0x8040201008040201u) >> 56);
}

/*---- Widening for the fine layout ----*/

// WIDE_BYTES.bytes[b]: the four row bytes of eight modules whose bar bits
// are b, module 0 in the upper half of the first byte: 0x0 for a bar, 0xF
// for a space.
struct WideBytes {
    uint8_t bytes[256][4];
};

constexpr WideBytes deriveWideBytes()
{
    WideBytes wide = {};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k) {
            const bool bar = (b >> (7 - k)) & 1;
            const int half = k % 2 == 0 ? 0xF0 : 0x0F;
            wide.bytes[b][k / 2] = static_cast<uint8_t>(wide.bytes[b][k / 2] | (bar ? 0 : half));
        }
    return wide;
}

constexpr WideBytes WIDE_BYTES = deriveWideBytes();

// The rightmost pixel of each module half, bits 4 and 0 of every byte.
constexpr uint32_t RIGHTMOST_PIXELS = 0x11111111;

}  // namespace

/*---- Drawing ----*/

void drawBarRow(const ModuleString &modules, const ImageLayout &layout, BarRow &row)
{
    std::memset(row.bytes, WHITE_BYTE, sizeof row.bytes);
    const char *m = modules.modules;

    if (!layout.fine) {
        for (int i = 0; i < MODULE_BYTES; ++i)
            row.bytes[i] = static_cast<uint8_t>(~barBits(m + 8 * i));
        return;
    }

    // With reduction, a bar module followed by a space keeps its rightmost
    // pixel white. The module after byte i's last is bit 7 of byte i + 1;
    // after the symbol it is module 288, a space, so the termination bar is
    // trimmed too.
    uint8_t bars = barBits(m);
    for (int i = 0; i < MODULE_BYTES; ++i) {
        const uint8_t next = barBits(m + 8 * (i + 1));
        uint32_t out, trimmed;
        std::memcpy(&out, WIDE_BYTES.bytes[bars], sizeof out);
        if (layout.barReduction) {
            const uint8_t followedBySpace = static_cast<uint8_t>(bars & ~((bars << 1) | (next >> 7)));
            std::memcpy(&trimmed, WIDE_BYTES.bytes[followedBySpace], sizeof trimmed);
            out |= ~trimmed & RIGHTMOST_PIXELS;  // trimmed is 0x0 where a module is trimmed
        }
        std::memcpy(row.bytes + 4 * i, &out, sizeof out);
        bars = next;
    }
}
