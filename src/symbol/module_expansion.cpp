// Tokens to modules through the Code 128 pattern table.
#include "symbol/module_expansion.h"

#include "symbol/code128_patterns.h"

#include <cstring>

void expandModules(const TokenBuffer &tokens, ModuleString &out)
{
    std::memset(out.modules, '0', sizeof out.modules);
    for (int t = 0; t < TOKEN_COUNT; ++t) {
        const char *pattern = PATTERN_TABLE[tokenValue(tokenAt(tokens, t))];
        char *at = out.modules + CHARACTER_MODULES * t;
        for (int j = 0; pattern[j] != '\0'; ++j) {
            const int n = pattern[j] - '0';
            std::memset(at, j % 2 == 0 ? '1' : '0', static_cast<size_t>(n));
            at += n;
        }
    }
}
