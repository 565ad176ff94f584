// SPDX-License-Identifier: MIT
// The symbol as a string of 26 two-character tokens, one per Code 128
// symbol character, and the rule that turns a token into its value.
//
//   offsets  token        content
//   0-1      0            "ST"  Start C (105)
//   2-3      1            "FC"  FNC1 (102)
//   4-5      2            "91"  the Application Identifier
//   6-46     3..23 (1st)  the 41 data characters
//   47       23 (2nd)     the mod-10 data check digit
//   48-49    24           the mod-103 symbol check character ("XX" until computed)
//   50-51    25           "PS"  stop (106)
//   52                    NUL
#pragma once

#include <cstdint>

// Start C, FNC1, "91", 21 pairs of the data and check digit, the symbol
// check and stop.
constexpr int TOKEN_COUNT = 1 + 1 + 1 + 21 + 1 + 1;
static_assert(TOKEN_COUNT == 26, "");
// tokenValue of a pair that is no token: above every symbol character's
// value (0..106), and 110 because that is the result code of data that are
// not digits, which a stray one would mean (the interface asserts the two
// agree).
constexpr int TOKEN_INVALID = 110;

constexpr int AI_OFFSET = 2 * 2;         // "91", after "ST" and "FC"
constexpr int DATA_OFFSET = AI_OFFSET + 2;
constexpr int DATA_LENGTH = 41;
constexpr int CHECK_DIGIT_OFFSET = DATA_OFFSET + DATA_LENGTH;  // 47
constexpr int SYMBOL_CHECK_TOKEN = 24;
constexpr int LAST_CHECKED_TOKEN = SYMBOL_CHECK_TOKEN - 1;  // tokens 0..23 enter the symbol check
constexpr int TOKEN_BUFFER_LENGTH = 2 * TOKEN_COUNT;            // 52, the NUL not counted

struct TokenBuffer {
    char chars[TOKEN_BUFFER_LENGTH + 1];
};

// The buffer each call starts from: fixed tokens in place, placeholder
// digits where the data and check digit go (never read before written).
constexpr TokenBuffer INITIAL_TOKEN_BUFFER = {
    "STFC91"
    "00000000000000000000000000000000000000000"  // data, offsets 6-46
    "0"                                          // check digit, offset 47
    "XX"                                         // symbol check, offsets 48-49
    "PS"};

static_assert(sizeof(INITIAL_TOKEN_BUFFER.chars) == TOKEN_BUFFER_LENGTH + 1, "26 tokens and a NUL");
static_assert(CHECK_DIGIT_OFFSET == 47 && CHECK_DIGIT_OFFSET + 1 == 2 * SYMBOL_CHECK_TOKEN,
              "the check digit ends token 23, the last before the symbol check");
static_assert((DATA_LENGTH + 1) / 2 == SYMBOL_CHECK_TOKEN - DATA_OFFSET / 2, "the data and check digit fill 21 tokens");

// Value of the token whose two characters start at `token`: 0..99 for a
// digit pair, 100..106 for the letter tokens, TOKEN_INVALID otherwise.
// Reads exactly token[0] and token[1].
//
// The first character decides. Letter tokens take any second character
// except H, whose second character picks 100 ('0') or 101 (anything else).
// A digit pair is tried first, as the common case; no letter is a digit.
// Letter tokens are the library's own: the fixed tokens and a symbol check
// of 100 to 102. The data never are: they must be digits (copyData).
constexpr int tokenValue(const char *token)
{
    const unsigned first = static_cast<unsigned char>(token[0]) - '0';
    const unsigned second = static_cast<unsigned char>(token[1]) - '0';
    if (first <= 9 && second <= 9)
        return static_cast<int>(10 * first + second);
    switch (token[0]) {
    case 'F': return 102;                          // FNC1
    case 'H': return token[1] == '0' ? 100 : 101;  // check values 100 and 101
    case 'P': return 106;                          // stop
    case 'S': return 105;                          // Start C
    default: return TOKEN_INVALID;
    }
}

// The values of the 26 tokens, each worked out once.
struct SymbolValues {
    uint8_t of[TOKEN_COUNT];
};

// The two characters of token t (0..25).
constexpr const char *tokenAt(const TokenBuffer &buffer, int t) { return buffer.chars + 2 * t; }

// Copies the first DATA_LENGTH characters of data to offsets 6..46 and
// says whether they are all digits. The data are digits only: a letter
// there would otherwise be read as a letter token (FNC1, stop, ...), a
// different symbol than the legend shows. On false the buffer's data are
// undefined.
bool copyData(TokenBuffer &buffer, const char *data);
