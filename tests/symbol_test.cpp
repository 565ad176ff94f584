// SPDX-License-Identifier: MIT
// Token values, the data check and the check characters, each on its own
// token buffer.
#include "symbol/check_characters.h"
#include "symbol/token_buffer.h"
#include "support/checked_symbol.h"
#include "support/sample_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TokenBuffer withData(const char *data)
{
    TokenBuffer buffer = INITIAL_TOKEN_BUFFER;
    EXPECT_TRUE(copyData(buffer, data)) << data;
    return buffer;
}

// A buffer with its data, check digit and symbol check in place.
TokenBuffer checked(const char *data)
{
    const CheckedSymbol symbol = checkedSymbol(data);
    // The values handed to the drawing are those of the tokens.
    for (int t = 0; t < TOKEN_COUNT; ++t)
        EXPECT_EQ(symbol.values.of[t], tokenValue(tokenAt(symbol.tokens, t))) << data << ", token " << t;
    return symbol.tokens;
}

}  // namespace

/*---- Token values ----*/

TEST(TokenValue, DigitPairsAndLetterTokens)
{
    struct Case { const char *token; int value; };
    const Case cases[] = {
        {"00", 0}, {"07", 7}, {"70", 70}, {"99", 99},
        {"H0", 100}, {"H1", 101}, {"H9", 101}, {"H ", 101},  // H: '0' gives 100, anything else 101
        {"FC", 102}, {"F7", 102}, {"F\xE9", 102},             // F, P, S ignore the second character
        {"ST", 105}, {"S9", 105}, {"PS", 106}, {"P0", 106},
        {"9A", TOKEN_INVALID}, {"A9", TOKEN_INVALID}, {"XX", TOKEN_INVALID},
        {"  ", TOKEN_INVALID}, {"0-", TOKEN_INVALID}, {"f0", TOKEN_INVALID}, {"\xB5" "0", TOKEN_INVALID},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tokenValue(c.token), c.value) << "token '" << c.token << "'";
}

TEST(TokenBuffer, DataLandsInTokensThreeToTwentyThree)
{
    const TokenBuffer buffer = withData("12345678901234567890123456789012345678901");
    EXPECT_EQ(std::string(buffer.chars, 6), "STFC91");
    EXPECT_EQ(std::string(tokenAt(buffer, 3), 2), "12");
    EXPECT_EQ(buffer.chars[46], '1');  // the last data character opens token 23
    EXPECT_EQ(std::string(tokenAt(buffer, 25)), "PS");
}

/*---- Check characters ----*/

TEST(CheckCharacters, PublishedVectors)
{
    // How the symbol check token spells a value: a digit pair, the leading
    // zero kept below 10; 100 to 102 are the letter tokens of the table above.
    const auto spelling = [](int value) -> std::string {
        if (value == 100) return "H0";
        if (value == 101) return "H1";
        if (value == 102) return "FC";
        return {char('0' + value / 10), char('0' + value % 10)};
    };
    for (const CheckVector &c : CHECK_VECTORS) {
        SCOPED_TRACE(c.data);
        const TokenBuffer buffer = checked(c.data);
        EXPECT_EQ(buffer.chars[CHECK_DIGIT_OFFSET], c.checkDigit);
        EXPECT_EQ(std::string(tokenAt(buffer, SYMBOL_CHECK_TOKEN), 2), spelling(c.checkCharacter));
        EXPECT_EQ(tokenValue(tokenAt(buffer, SYMBOL_CHECK_TOKEN)), c.checkCharacter);
    }
}

TEST(TokenBuffer, DataOfDigitsOnly)
{
    // Every one of the 41 characters must be a digit, the last one (paired
    // with the check digit) too; a letter that is a token of its own (F, H,
    // P, S) is no exception.
    struct Case { const char *why; int position; char c; };
    const Case cases[] = {
        {"F: FNC1 as a letter token", 0, 'F'},
        {"H after a digit", 13, 'H'},
        {"P: stop as a letter token", 20, 'P'},
        {"S in the last full pair", 39, 'S'},
        {"last data character, paired with the check digit", 40, '.'},
        {"a byte just below '0'", 7, '/'},
        {"a byte just above '9'", 8, ':'},
        {"a byte above 0x7F", 30, '\xB0'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        std::string data = ZEROS;
        data[size_t(c.position)] = c.c;
        TokenBuffer buffer = INITIAL_TOKEN_BUFFER;
        EXPECT_FALSE(copyData(buffer, data.c_str()));
    }
    TokenBuffer buffer = INITIAL_TOKEN_BUFFER;
    EXPECT_TRUE(copyData(buffer, "0123456789012345678901234567890123456789" "9"));
}
