// SPDX-License-Identifier: MIT
// The human-readable legend under the bars: "(91)", the data and the check
// digit on two lines of 33 cells, each cell one 9-column glyph.
//
//   line 0: "(91)" d0..d5 '-' d6..d27                       33 characters
//   line 1: d28..d33 '-' d34 '-' d35..d40 '-' d41           17, then 16 fill glyphs
//
// where d0..d40 are the data and d41 the check digit. Line 0 is drawn in
// canvas rows 0..10, line 1 in rows 11..21; rows 22..24 stay white.
#pragma once

#include "raster/raster_row.h"
#include "symbol/token_buffer.h"

constexpr int LEGEND_LINES = 2;
constexpr int LEGEND_LINE_LENGTH = 50;
constexpr int LEGEND_CELLS = 33;
constexpr int LEGEND_CHARACTERS = DATA_LENGTH + 1;  // the data and the check digit

struct LegendText {
    char lines[LEGEND_LINES][LEGEND_LINE_LENGTH];
};

// Writes line 0 positions 0..32 and line 1 positions 0..16 from token buffer
// offsets 6..47; every other position is left as it is (NUL from the start).
void buildLegendText(const TokenBuffer &tokens, LegendText &text);

// Builds the text, then draws it: sets the first stride bytes of each canvas
// row (the rest never reaches the file and is left alone) to the cells of
// both lines, glyph column x black at pixel x in the standard layout and at
// pixels 4x..4x+3 in the fine one, white everywhere else.
void drawLegend(const TokenBuffer &tokens, const ImageLayout &layout, LegendText &text,
                LegendCanvas &canvas);
