// SPDX-License-Identifier: MIT
// The bar row: the symbol's modules as one raster row, drawn once and
// written 65 times.
#pragma once

#include "raster/raster_row.h"
#include "symbol/token_buffer.h"

// Sets the first stride bytes of `row` to the symbol of tokens 0..25, which
// must all have values, the stop value (13 modules) only in token 25: one pixel per module in the standard layout,
// four in the fine one, white from module 288 on. With bar reduction the
// rightmost pixel of every bar is white again, so a bar of n modules is
// 4n - 1 pixels and its left edge stays where it is.
void drawBarRow(const TokenBuffer &tokens, const ImageLayout &layout, BarRow &row);
