// SPDX-License-Identifier: MIT
// The bar row: the symbol's modules as one raster row, drawn once and
// written 65 times.
#pragma once

#include "raster/raster_row.h"
#include "symbol/token_buffer.h"

// Sets all ROW_PITCH bytes of `row` (the file takes the first stride) to
// the symbol of the 26 values: values 0..105 in tokens 0..24 (11 modules
// each), the stop value 106 in token 25 alone (13 modules with its
// termination bar). One pixel per module in the standard layout, four in
// the fine one; the symbol's 288 modules start at pixel 0 and everything
// from module 288 on is white. With bar reduction the rightmost pixel of
// every bar is white again, so a bar of n modules is 4n - 1 pixels and its
// left edge stays where it is.
void drawBarRow(const SymbolValues &values, const ImageLayout &layout, BarRow &row);
