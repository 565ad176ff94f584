// SPDX-License-Identifier: MIT
// The symbol as a string of modules: '1' bar, '0' space.
#pragma once

#include "symbol/token_buffer.h"

constexpr int MODULE_STRING_LENGTH = 1200;
constexpr int CHARACTER_MODULES = 11;
// Start C + FNC1 + 22 pairs ("91", data, check digit) + symbol check, 11
// modules each, then 13 for the stop character with its termination bar.
constexpr int SYMBOL_MODULES = (1 + 1 + 22 + 1) * CHARACTER_MODULES + 13;
static_assert(SYMBOL_MODULES == 288, "");

struct ModuleString {
    char modules[MODULE_STRING_LENGTH];
};

// Fills modules[0..287] from tokens 0..25, which must all have values 0..106;
// modules[288..1199] are '0'. Token t starts at module 11t whatever the token
// before it wrote, so a stop value inside the data has its last two modules
// overwritten by the next token.
void expandModules(const TokenBuffer &tokens, ModuleString &out);
