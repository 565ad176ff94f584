// SPDX-License-Identifier: MIT
// Data strings the tests share beyond the example: 41 zeros, and data whose
// check digit and check character are known.
#pragma once

#include "support/example.h"

#include <string>

// 41 zeros.
inline const std::string ZEROS(41, '0');

// Data with its mod-10 check digit and the value of the symbol's mod-103
// check character, worked out by hand: among them the check characters 100
// to 102, which are no digit pair, and one below 10.
struct CheckVector {
    const char *data;
    char checkDigit;
    int checkCharacter;
};
constexpr CheckVector CHECK_VECTORS[] = {
    {"95990913234012345678901234560112310012500", '8', 21},   // EXAMPLE_DATA
    {"00000000000000000000000000000000000000000", '2', 23},   // 41 zeros
    {"01923547700819915396580918394226937526525", '2', 100},
    {"01442685046397786028126769401510790989673", '8', 101},
    {"28832162431568943564049676717739052833198", '9', 102},
    {"06429113846068641011132033255130651734873", '1', 7},
};
