// SPDX-License-Identifier: MIT
// Token values, check characters and module expansion, each on its own
// token buffer.
#include "symbol/check_characters.h"
#include "symbol/module_expansion.h"
#include "symbol/token_buffer.h"

#include "support/example.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TokenBuffer withData(const char *data)
{
    TokenBuffer buffer = INITIAL_TOKEN_BUFFER;
    copyData(buffer, data);
    return buffer;
}

// A buffer with its data, check digit and symbol check in place.
TokenBuffer checked(const char *data)
{
    TokenBuffer buffer = withData(data);
    computeDataCheckDigit(buffer);
    EXPECT_TRUE(computeSymbolCheck(buffer)) << data;
    return buffer;
}

std::string modulesOf(const TokenBuffer &buffer)
{
    ModuleString out;
    expandModules(buffer, out);
    return std::string(out.modules, sizeof out.modules);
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

TEST(CheckCharacters, HighBytesCountAsNegativeWhateverTheSignOfChar)
{
    // An F pair takes any second byte. Beside 39 zeros the sum is 28 for
    // "91", 3 x ('F' - '0') = 66, plus the second byte - 48 read as signed.
    struct Case { const char *pair; char digit; };
    const Case cases[] = {
        {"F\xE9", '7'},  // 28 + 66 - 71 = 23
        {"F\x80", '2'},  // 28 + 66 - 176 = -82: a negative sum still gives a digit
    };
    for (const Case &c : cases) {
        std::string data = ZEROS;
        data.replace(0, 2, c.pair);
        TokenBuffer buffer = withData(data.c_str());
        computeDataCheckDigit(buffer);
        EXPECT_EQ(buffer.chars[CHECK_DIGIT_OFFSET], c.digit) << int(c.pair[1]);
        EXPECT_TRUE(computeSymbolCheck(buffer));
    }
}

TEST(CheckCharacters, InvalidTokenStopsBeforeWritingTheSymbolCheck)
{
    struct Case { const char *why; int position; char letter; };
    const Case cases[] = {
        {"digit then letter in the first data pair", 1, 'A'},
        {"letter that is no token in the last full pair", 39, 'X'},
        {"last data digit (paired with the check digit)", 40, '.'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        std::string data = ZEROS;
        data[size_t(c.position)] = c.letter;
        TokenBuffer buffer = withData(data.c_str());
        buffer.chars[CHECK_DIGIT_OFFSET] = '?';
        computeDataCheckDigit(buffer);  // runs before the validation and always writes
        EXPECT_TRUE(buffer.chars[CHECK_DIGIT_OFFSET] >= '0' && buffer.chars[CHECK_DIGIT_OFFSET] <= '9');
        EXPECT_FALSE(computeSymbolCheck(buffer));
        EXPECT_EQ(std::string(tokenAt(buffer, SYMBOL_CHECK_TOKEN), 2), "XX");  // untouched
    }
}

/*---- Module expansion ----*/

TEST(ModuleExpansion, MatchesAnIndependentEncoder)
{
    // Module strings of the GS1-128 symbols for (91) + data + check digit as
    // an independent encoder (zint --dump) draws them, without quiet zones.
    struct Case { const char *data; const char *modules; };
    const Case cases[] = {
        {EXAMPLE_DATA, EXAMPLE_MODULES},
        {"01923547700819915396580918394226937526525",  // symbol check value 100
         "110100111001111010111011110110110110011011001010111100010001000110"
         "100011101101011000010010001100100110010111001111011011011011101110"
         "101111000101110110001011001001000110011100101101000100010110111000"
         "111001001101010001111011000010010111001001101101110001011011100010"
         "101111011101100011101011"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        const std::string modules = modulesOf(checked(c.data));
        EXPECT_EQ(modules.substr(0, SYMBOL_MODULES), c.modules);
        EXPECT_EQ(modules.find('1', SYMBOL_MODULES), std::string::npos);
    }
}

TEST(ModuleExpansion, StartFnc1AndStop)
{
    const std::string modules = modulesOf(checked(ZEROS.c_str()));
    EXPECT_EQ(modules.substr(0, 11), "11010011100");    // Start C
    EXPECT_EQ(modules.substr(11, 11), "11110101110");   // FNC1
    EXPECT_EQ(modules.substr(275, 13), "1100011101011"); // stop and termination bar
    EXPECT_EQ(modules.find('1', SYMBOL_MODULES), std::string::npos);
}

TEST(ModuleExpansion, StopInsideTheDataIsOverwrittenByTheNextToken)
{
    // A data pair opening with P is the stop value, 13 modules: its last two
    // give way to the next token, which keeps its place at 11t.
    std::string data = ZEROS;
    data[0] = 'P';
    const std::string withStop = modulesOf(checked(data.c_str()));
    const std::string plain = modulesOf(checked(ZEROS.c_str()));

    EXPECT_EQ(withStop.substr(33, 11), "11000111010");  // token 3: the stop's first 11 modules
    // Tokens 4 to 22 are the same pairs in both and sit in the same places.
    EXPECT_EQ(withStop.substr(44, 11 * 19), plain.substr(44, 11 * 19));
    EXPECT_EQ(withStop.substr(275, 13), "1100011101011");
    EXPECT_EQ(withStop.find('1', SYMBOL_MODULES), std::string::npos);
}
