// SPDX-License-Identifier: MIT
// The two check characters of the symbol, computed into the token buffer.
#pragma once

#include "symbol/token_buffer.h"

// GS1 mod-10 check digit over offsets 4..46 ("91" and the data, which must
// be digits), written as an ASCII digit to offset 47.
void computeDataCheckDigit(TokenBuffer &buffer);

// Code 128 mod-103 check over tokens 0..23, written to token 24 so that
// tokenValue reads it back ("00".."99", "H0", "H1", "FC"), with the values
// of all 26 tokens in `values`. Tokens 3..23, the data and the check digit,
// must be digit pairs: the data passed copyData and computeDataCheckDigit
// wrote the check digit. The fixed tokens are valued when the library is
// compiled.
void computeSymbolCheck(TokenBuffer &buffer, SymbolValues &values);
