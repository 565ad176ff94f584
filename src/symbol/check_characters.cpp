// SPDX-License-Identifier: MIT
// Mod-10 data check digit and mod-103 symbol check character.
#include "symbol/check_characters.h"

/*---- Data check digit (mod 10) ----*/

// Offsets 4..46 are digits: "91" and the data. Each pair at an even offset
// weighs 3 for its first digit and 1 for its second; offset 46, the last
// data digit, has no partner and weighs 3.
void computeDataCheckDigit(TokenBuffer &buffer)
{
    const char *c = buffer.chars;
    int sum = 0;
    for (int i = AI_OFFSET; i < CHECK_DIGIT_OFFSET - 1; i += 2)
        sum += 3 * (c[i] - '0') + (c[i + 1] - '0');
    sum += 3 * (c[CHECK_DIGIT_OFFSET - 1] - '0');
    buffer.chars[CHECK_DIGIT_OFFSET] = static_cast<char>('0' + (10 - sum % 10) % 10);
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
