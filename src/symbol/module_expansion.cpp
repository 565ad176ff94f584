// SPDX-License-Identifier: MIT
// Tokens to modules through the Code 128 pattern table.
#include "symbol/module_expansion.h"

#include "symbol/code128_patterns.h"

#include <cstring>

/*---- Module rows of the symbol characters ----*/

namespace {

// Every pattern written out once, when the library is compiled, as the
// module characters it stands for: 11 (13 for the stop character), then '0'
// up to a fixed 16, so that each token is one copy of the same size.
constexpr int MODULE_ROW_LENGTH = 16;

struct ModuleRows {
    char row[PATTERN_COUNT][MODULE_ROW_LENGTH];
};

constexpr ModuleRows deriveModuleRows()
{
    ModuleRows rows = {};
    for (int v = 0; v < PATTERN_COUNT; ++v) {
        const char *pattern = PATTERN_TABLE[v];
        int at = 0;
        for (int j = 0; pattern[j] != '\0'; ++j)
            for (int n = pattern[j] - '0'; n > 0; --n)
                rows.row[v][at++] = j % 2 == 0 ? '1' : '0';
        while (at < MODULE_ROW_LENGTH)
            rows.row[v][at++] = '0';
    }
    return rows;
}

constexpr ModuleRows MODULE_ROWS = deriveModuleRows();

// The last token's row ends at 25 * 11 + 16 = 291: its padding lands where
// the module string is '0' anyway.
static_assert(CHARACTER_MODULES * (TOKEN_COUNT - 1) + MODULE_ROW_LENGTH <= MODULE_STRING_LENGTH, "");

}  // namespace

/*---- Expansion ----*/

// Token t's row goes to 11t, after token t - 1's; the copies run in token
// order, so a row's padding, or the last two modules of a stop value, are
// overwritten by the next token, as laying the patterns at 11t requires.
void expandModules(const TokenBuffer &tokens, ModuleString &out)
{
    std::memset(out.modules, '0', sizeof out.modules);
    for (int t = 0; t < TOKEN_COUNT; ++t)
        std::memcpy(out.modules + CHARACTER_MODULES * t, MODULE_ROWS.row[tokenValue(tokenAt(tokens, t))],
                    MODULE_ROW_LENGTH);
}
