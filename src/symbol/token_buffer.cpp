// SPDX-License-Identifier: MIT
// Placing the data in the token buffer.
#include "symbol/token_buffer.h"

#include <cstring>

void copyData(TokenBuffer &buffer, const char *data)
{
    std::memcpy(buffer.chars + DATA_OFFSET, data, DATA_LENGTH);
}
