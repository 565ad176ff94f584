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

namespace {

constexpr int FIRST_DATA_TOKEN = DATA_OFFSET / 2;  // 3
constexpr int STOP_TOKEN = TOKEN_COUNT - 1;

constexpr int weight(int t) { return t == 0 ? 1 : t; }  // the start character and FNC1 both weigh 1

// The fixed tokens, Start C, FNC1, "91" and stop, valued when the library is
// compiled, and the weighed sum of the three before the data.
struct FixedTokens {
    uint8_t before[FIRST_DATA_TOKEN];
    uint8_t stop;
    int sum;
};

constexpr FixedTokens deriveFixedTokens()
{
    FixedTokens fixed = {};
    for (int t = 0; t < FIRST_DATA_TOKEN; ++t) {
        fixed.before[t] = static_cast<uint8_t>(tokenValue(tokenAt(INITIAL_TOKEN_BUFFER, t)));
        fixed.sum += fixed.before[t] * weight(t);
    }
    fixed.stop = static_cast<uint8_t>(tokenValue(tokenAt(INITIAL_TOKEN_BUFFER, STOP_TOKEN)));
    return fixed;
}

constexpr FixedTokens FIXED_TOKENS = deriveFixedTokens();
static_assert(FIXED_TOKENS.before[0] == 105 && FIXED_TOKENS.before[1] == 102 && FIXED_TOKENS.before[2] == 91 &&
                  FIXED_TOKENS.stop == 106,
              "Start C, FNC1, \"91\" and stop");

}  // namespace

void computeSymbolCheck(TokenBuffer &buffer, SymbolValues &values)
{
    int sum = FIXED_TOKENS.sum;
    for (int t = 0; t < FIRST_DATA_TOKEN; ++t)
        values.of[t] = FIXED_TOKENS.before[t];
    for (int t = FIRST_DATA_TOKEN; t <= LAST_CHECKED_TOKEN; ++t) {
        const char *pair = tokenAt(buffer, t);
        const int v = 10 * (pair[0] - '0') + (pair[1] - '0');
        values.of[t] = static_cast<uint8_t>(v);
        sum += v * weight(t);
    }
    const int k = sum % 103;
    values.of[SYMBOL_CHECK_TOKEN] = static_cast<uint8_t>(k);
    values.of[STOP_TOKEN] = FIXED_TOKENS.stop;

    char *out = buffer.chars + 2 * SYMBOL_CHECK_TOKEN;
    if (k < 100) {
        out[0] = static_cast<char>('0' + k / 10);
        out[1] = static_cast<char>('0' + k % 10);
    } else {
        static constexpr char LETTERS[3][3] = {"H0", "H1", "FC"};  // 100, 101, 102
        out[0] = LETTERS[k - 100][0];
        out[1] = LETTERS[k - 100][1];
    }
}
