// SPDX-License-Identifier: MIT
// A token buffer prepared as EAN128 prepares it before drawing: the data
// copied in, the data check digit and the symbol check character worked
// out, and the values of the 26 tokens.
#pragma once

#include "symbol/check_characters.h"
#include "symbol/token_buffer.h"

#include <gtest/gtest.h>

struct CheckedSymbol {
    TokenBuffer tokens;
    SymbolValues values;
};

// `data` must be 41 digits; anything copyData refuses fails the test.
inline CheckedSymbol checkedSymbol(const char *data)
{
    CheckedSymbol symbol = {INITIAL_TOKEN_BUFFER, {}};
    EXPECT_TRUE(copyData(symbol.tokens, data)) << data;
    computeDataCheckDigit(symbol.tokens);
    computeSymbolCheck(symbol.tokens, symbol.values);
    return symbol;
}
