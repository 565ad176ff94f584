// SPDX-License-Identifier: MIT
// Placing the data in the token buffer.
#include "symbol/token_buffer.h"

#include <cstring>

namespace {

constexpr uint64_t EACH_BYTE = 0x0101010101010101u;
constexpr uint64_t BIT7 = 0x80 * EACH_BYTE;

// Bit 7 of each byte of `w` that is not a digit '0'..'9': of a byte with bit
// 7 set itself, and of one whose low seven bits x are above '9' (x + 0x46
// reaches 0x80) or below '0' (x + 0x50 stays below 0x80). No sum carries
// into the next byte: 0x7F + 0x50 is below 0x100.
constexpr uint64_t nonDigits(uint64_t w)
{
    const uint64_t x = w & ~BIT7;
    return (w | (x + (0x7F - '9') * EACH_BYTE) | ~(x + (0x80 - '0') * EACH_BYTE)) & BIT7;
}

constexpr bool allDigits(const char *s)
{
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i)
        w |= uint64_t(static_cast<unsigned char>(s[i])) << (8 * i);
    return nonDigits(w) == 0;
}
static_assert(allDigits("01234567") && allDigits("89898989") && !allDigits("0123456/") &&
                  !allDigits(":1234567") && !allDigits("0000F000") && !allDigits("000\xB0" "0000") &&
                  !allDigits("000\xB5" "0000") && !allDigits("0000000\0"),
              "");

}  // namespace

// Eight characters at a time, and the 41st alone.
bool copyData(TokenBuffer &buffer, const char *data)
{
    char *to = buffer.chars + DATA_OFFSET;
    std::memcpy(to, data, DATA_LENGTH);
    uint64_t bad = 0;
    for (int i = 0; i + 8 <= DATA_LENGTH; i += 8) {
        uint64_t w;
        std::memcpy(&w, to + i, sizeof w);
        bad |= nonDigits(w);
    }
    const unsigned last = static_cast<unsigned char>(to[DATA_LENGTH - 1]) - '0';
    return bad == 0 && last <= 9;
}
