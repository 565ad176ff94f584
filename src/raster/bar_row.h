// SPDX-License-Identifier: MIT
// The bar row: the symbol's modules as one raster row, drawn once and
// written 65 times.
#pragma once

#include "raster/raster_row.h"
#include "symbol/module_expansion.h"

// Sets all ROW_PITCH bytes white, then draws modules[0..288]: one pixel per
// module in the standard layout, four in the fine one. With bar reduction
// the rightmost pixel of every bar is white again, so a bar of n modules is
// 4n - 1 pixels and its left edge stays where it is.
void drawBarRow(const ModuleString &modules, const ImageLayout &layout, BarRow &row);
