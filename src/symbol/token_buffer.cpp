// SPDX-License-Identifier: MIT
// Placing the data in the token buffer.
#include "symbol/token_buffer.h"

#include <cstring>

bool copyData(TokenBuffer &buffer, const char *data)
{
    std::memcpy(buffer.chars + DATA_OFFSET, data, DATA_LENGTH);
    bool digits = true;
    for (int i = 0; i < DATA_LENGTH; ++i)
        digits &= static_cast<unsigned char>(data[i] - '0') <= 9;
    return digits;
}
