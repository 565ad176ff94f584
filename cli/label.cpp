// SPDX-License-Identifier: MIT
#include "label.h"

#include <cstdlib>

namespace {

unsigned long littleEndian32(const char *b, size_t size, size_t at)
{
    unsigned long v = 0;
    for (size_t i = 0; i < 4 && at + i < size; ++i)
        v |= static_cast<unsigned long>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

}  // namespace

int32_t codeForWritten(const char *label, size_t size, size_t written)
{
    const unsigned long header = littleEndian32(label, size, 10);
    const long height = std::labs(static_cast<long>(static_cast<int32_t>(littleEndian32(label, size, 22))));
    if (written < header || height == 0)
        return 202;
    const size_t stride = (size - header) / static_cast<size_t>(height);
    return written < header + 25 * stride ? 203 : 204;
}
