// SPDX-License-Identifier: MIT
// The human-readable legend under the bars: "(91)", the data and the check
// digit on two lines of 33 cells, each cell one 9-column glyph.
//
//   line 0: "(91)" d0..d5 '-' d6..d27                       33 characters
//   line 1: d28..d33 '-' d34 '-' d35..d40 '-' d41           17, then 16 fill glyphs
//
// where d0..d40 are the data and d41 the check digit. Line 0 is drawn in
// legend rows 0..10 from the top, line 1 in rows 11..21; rows 22..24 stay
// white.
#pragma once

#include "raster/raster_row.h"
#include "symbol/token_buffer.h"

constexpr int LEGEND_LINES = 2;
constexpr int LEGEND_CELLS = 4 + 6 + 1 + 22;  // line 0, the longer: "(91)", 6 data, '-', 22 data
constexpr int LEGEND_CHARACTERS = DATA_LENGTH + 1;  // the data and the check digit

// The legend rows as the file stores them: the bottom row first, each
// layout.stride bytes, directly after one another.
struct LegendRows {
    uint8_t bytes[LEGEND_ROWS * ROW_PITCH];
};

// Sets the first LEGEND_ROWS * layout.stride bytes of `rows` (the rest is
// left alone) to the legend of token buffer offsets 6..47, which must be
// digits: glyph column x black at pixel x in the standard layout and at
// pixels 4x..4x+3 in the fine one, white everywhere else.
void drawLegend(const TokenBuffer &tokens, const ImageLayout &layout, uint8_t *rows);
