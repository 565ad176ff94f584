// SPDX-License-Identifier: MIT
#include "label.h"

#include <atomic>
#include <cstdlib>
#include <random>

namespace {

unsigned long littleEndian32(const char *b, size_t size, size_t at)
{
    unsigned long v = 0;
    for (size_t i = 0; i < 4 && at + i < size; ++i)
        v |= static_cast<unsigned long>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

const char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// The random part of every temporary's name, drawn at its first use.
std::string randomPart()
{
    std::string part;
    try {
        std::random_device random;
        for (int i = 0; i < 12; ++i)
            part += ALPHABET[random() % 36];
    } catch (const std::exception &) {
        // No source of randomness: the name is still new (O_EXCL, CREATE_NEW
        // refuse a name that exists), only easier to guess.
        for (int i = 0; i < 12; ++i)
            part += ALPHABET[static_cast<unsigned>(std::rand()) % 36];
    }
    return part;
}

std::atomic<unsigned long> nameCounter{0};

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

namespace sys {

std::string temporaryName()
{
    static const std::string random = randomPart();
    std::string counter;
    for (unsigned long n = nameCounter++; counter.empty() || n > 0; n /= 36)
        counter += ALPHABET[n % 36];
    return ".quvin-" + random + counter + ".tmp";
}

Written failed(int32_t code, Stage stage)
{
    Written w;
    w.code = code;
    w.stage = stage;
    w.error = lastError();
    return w;
}

}  // namespace sys
