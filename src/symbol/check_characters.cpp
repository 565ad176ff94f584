// SPDX-License-Identifier: MIT
// Mod-10 data check digit and mod-103 symbol check character.
#include "symbol/check_characters.h"

/*---- Data check digit (mod 10) ----*/

namespace {

// The byte read as a signed 8-bit number, the same whether char is signed
// or not: 0x80..0xFF count as their value - 256.
int signedByte(char c)
{
    const int b = static_cast<unsigned char>(c);
    return b >= 128 ? b - 256 : b;
}

}  // namespace

void computeDataCheckDigit(TokenBuffer &buffer)
{
    int sum = 0;
    for (int i = AI_OFFSET; i < CHECK_DIGIT_OFFSET; ++i) {
        const int v = signedByte(buffer.chars[i]) - '0';
        sum += (i % 2 == 0) ? 3 * v : v;  // even offsets, the last data digit among them, weigh 3
    }
    // % truncates toward zero, so sum % 10 is -9..9 and the digit is 0..9.
    const int digit = (10 - sum % 10) % 10;
    buffer.chars[CHECK_DIGIT_OFFSET] = static_cast<char>('0' + digit);
}

/*---- Symbol check character (mod 103) ----*/

bool computeSymbolCheck(TokenBuffer &buffer)
{
    int sum = 0;
    for (int t = 0; t <= LAST_CHECKED_TOKEN; ++t) {
        const int v = tokenValue(tokenAt(buffer, t));
        if (v == TOKEN_INVALID)
            return false;
        sum += v * (t == 0 ? 1 : t);  // the start character and FNC1 both weigh 1
    }
    const int k = sum % 103;

    char *out = buffer.chars + 2 * SYMBOL_CHECK_TOKEN;
    if (k < 100) {
        out[0] = static_cast<char>('0' + k / 10);
        out[1] = static_cast<char>('0' + k % 10);
    } else {
        static constexpr char LETTERS[3][3] = {"H0", "H1", "FC"};  // 100, 101, 102
        out[0] = LETTERS[k - 100][0];
        out[1] = LETTERS[k - 100][1];
    }
    return true;
}
