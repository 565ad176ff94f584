// SPDX-License-Identifier: MIT
// Raster rows: 1 bit per pixel, bit 7 of byte 0 the leftmost pixel,
// 1 white and 0 black. Every row buffer is ROW_PITCH bytes; the file takes
// the first stride bytes of each (40 standard, 152 fine).
//
// In the fine layout a module or glyph column is one 4-bit half of a byte:
// index k lies in byte k / 2, the upper half for even k.
#pragma once

#include "raster/image_layout.h"

#include <cstdint>

// Every row buffer holds the widest row the file takes.
constexpr int ROW_PITCH = FINE_LAYOUT.stride;
static_assert(ROW_PITCH == 152 && STANDARD_LAYOUT.stride <= ROW_PITCH, "");
constexpr int BAR_ROWS = 65;
constexpr int LEGEND_ROWS = 25;
constexpr int IMAGE_ROWS = BAR_ROWS + LEGEND_ROWS;
static_assert(IMAGE_ROWS == 90, "");

constexpr uint8_t WHITE_BYTE = 0xFF;

struct BarRow {
    uint8_t bytes[ROW_PITCH];
};

// Row 0 is the top legend row, directly under the bars.
struct LegendCanvas {
    uint8_t rows[LEGEND_ROWS][ROW_PITCH];
};
