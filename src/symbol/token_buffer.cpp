// Token values: code set C digit pairs and the letter tokens.
#include "symbol/token_buffer.h"

#include <cstring>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The first character decides. Letter tokens take any second character
// except H, whose second character picks 100 ('0') or 101 (anything else).
int tokenValue(const char *token)
{
    const char first = token[0];
    const char second = token[1];
    switch (first) {
    case 'F': return 102;                       // FNC1
    case 'H': return second == '0' ? 100 : 101; // check values 100 and 101
    case 'P': return 106;                       // stop
    case 'S': return 105;                       // Start C
    default: break;
    }
    if (isDigit(first) && isDigit(second))
        return 10 * (first - '0') + (second - '0');
    return TOKEN_INVALID;
}

void copyData(TokenBuffer &buffer, const char *data)
{
    std::memcpy(buffer.chars + DATA_OFFSET, data, DATA_LENGTH);
}
