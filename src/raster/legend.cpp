// SPDX-License-Identifier: MIT
// The legend: its text, and the drawing of it a glyph at a time, the way
// the bar row is drawn a symbol character at a time: the rows are whitened,
// then every cell of both lines ANDs its glyph's mask into each of the 11
// rows it covers.
#include "raster/legend.h"

#include "raster/legend_font.h"

#include <cstddef>
#include <cstring>

namespace {

/*---- Legend text ----*/

struct LegendText {
    char lines[LEGEND_LINES][LEGEND_CELLS];  // NUL: a cell with no character, the fill glyph
};

// "(91)", d0..d41 and the hyphens, where d0..d40 are the data and d41 the
// check digit:
//
//   line 0: "(91)" d0..d5 '-' d6..d27
//   line 1: d28..d33 '-' d34 '-' d35..d40 '-' d41, the rest NUL
void buildLegendText(const char *d, LegendText &text)
{
    std::memset(&text, 0, sizeof text);
    char *line0 = text.lines[0];
    std::memcpy(line0, "(91)", 4);
    std::memcpy(line0 + 4, d, 6);
    line0[10] = '-';
    std::memcpy(line0 + 11, d + 6, 22);

    char *line1 = text.lines[1];
    std::memcpy(line1, d + 28, 6);
    line1[6] = '-';
    line1[7] = d[34];
    line1[8] = '-';
    std::memcpy(line1 + 9, d + 35, 6);
    line1[15] = '-';
    line1[16] = d[41];
}

/*---- Drawing ----*/

// Glyph row r of line l is legend row 11l + r from the top; the rows are
// stored bottom row first, so it is stored row 24 - 11l - r.
static_assert(LEGEND_LINES * GLYPH_ROWS <= LEGEND_ROWS, "22 text rows, the rows below stay white");

constexpr int storedRow(int line, int r) { return LEGEND_ROWS - 1 - line * GLYPH_ROWS - r; }

// Cell i starts at glyph column 9i: a pixel in the standard layout (8 to a
// byte), a half byte in the fine one (2 to a byte), so in byte 9i / PHASES
// at phase 9i % PHASES. The last cell's masks end at byte 37 of a 40-byte
// standard row and at byte 151 of a fine one.
constexpr int LAST_CELL_COLUMN = GLYPH_COLUMNS * (LEGEND_CELLS - 1);
static_assert(LAST_CELL_COLUMN / NARROW_PHASES + NARROW_MASK_BYTES <= STANDARD_LAYOUT.stride, "");
static_assert(LAST_CELL_COLUMN / WIDE_PHASES + WIDE_MASK_BYTES <= FINE_LAYOUT.stride, "");

template <typename Word, int STRIDE, size_t PHASES>
void drawText(const LegendText &text, const uint8_t (&masks)[GLYPH_COUNT][PHASES][GLYPH_ROWS][sizeof(Word)],
              uint8_t *rows)
{
    constexpr int PER_BYTE = static_cast<int>(PHASES);
    // Each row's stride bytes whitened on their own: a fixed-size memset the
    // compiler writes out as a few stores.
    for (int y = 0; y < LEGEND_ROWS; ++y)
        std::memset(rows + y * STRIDE, WHITE_BYTE, STRIDE);
    for (int line = 0; line < LEGEND_LINES; ++line) {
        uint8_t *top = rows + storedRow(line, 0) * STRIDE;  // glyph row r lies r * STRIDE bytes before it
        for (int cell = 0; cell < LEGEND_CELLS; ++cell) {
            const int column = GLYPH_COLUMNS * cell;
            const auto &glyph = masks[glyphIndex(text.lines[line][cell])][column % PER_BYTE];
            uint8_t *at = top + column / PER_BYTE;
            for (int r = 0; r < GLYPH_ROWS; ++r)
                andMask<Word>(at - r * STRIDE, glyph[r]);
        }
    }
}

}  // namespace

void drawLegend(const TokenBuffer &tokens, const ImageLayout &layout, uint8_t *rows)
{
    LegendText text;
    buildLegendText(tokens.chars + DATA_OFFSET, text);  // the data, then the check digit
    if (layout.fine)
        drawText<uint64_t, FINE_LAYOUT.stride>(text, GLYPH_MASKS.wide, rows);
    else
        drawText<uint16_t, STANDARD_LAYOUT.stride>(text, GLYPH_MASKS.narrow, rows);
}
