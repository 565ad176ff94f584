// SPDX-License-Identifier: MIT
// Token values, the data check and the check characters, each on its own
// token buffer.
#include "symbol/check_characters.h"
#include "symbol/token_buffer.h"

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
    TokenBuffer buffer = withData(data);
    computeDataCheckDigit(buffer);
    SymbolValues values;
    computeSymbolCheck(buffer, values);
    // The values handed to the drawing are those of the tokens.
    for (int t = 0; t < TOKEN_COUNT; ++t)
        EXPECT_EQ(values.of[t], tokenValue(tokenAt(buffer, t))) << data << ", token " << t;
    return buffer;
}

const std::string ZEROS(41, '0');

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
    struct Case { const char *data; char digit; const char *symbolCheck; };
    const Case cases[] = {
        {"00000000000000000000000000000000000000000", '2', "23"},
        {"95990913234012345678901234560112310012500", '8', "21"},
        {"01923547700819915396580918394226937526525", '2', "H0"},  // K = 100
        {"01442685046397786028126769401510790989673", '8', "H1"},  // K = 101
        {"28832162431568943564049676717739052833198", '9', "FC"},  // K = 102
        {"06429113846068641011132033255130651734873", '1', "07"},  // K < 10 keeps its leading zero
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        const TokenBuffer buffer = checked(c.data);
        EXPECT_EQ(buffer.chars[CHECK_DIGIT_OFFSET], c.digit);
        EXPECT_EQ(std::string(tokenAt(buffer, SYMBOL_CHECK_TOKEN), 2), c.symbolCheck);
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
