// SPDX-License-Identifier: MIT
// The bar row: the symbol's modules as one raster row, drawn once and
// written 65 times.
#pragma once

#include "raster/raster_row.h"
#include "symbol/token_buffer.h"

// Sets the first stride bytes of `row` to the symbol of the 26 values, each
// 0..106, the stop value (13 modules) only the last: one pixel per module in the standard layout,
// four in the fine one, white from module 288 on. With bar reduction the
// rightmost pixel of every bar is white again, so a bar of n modules is
// 4n - 1 pixels and its left edge stays where it is.
void drawBarRow(const SymbolValues &values, const ImageLayout &layout, BarRow &row);
