#include "raster/legend.h"

#include "raster/legend_font.h"

#include <cstring>

/*---- Legend text ----*/

// The groups straight from the token buffer, hyphens between them:
//
//   line 0: "(91)" d0..d5 '-' d6..d27
//   line 1: d28..d33 '-' d34 '-' d35..d40 '-' d41
void buildLegendText(const TokenBuffer &tokens, LegendText &text)
{
    const char *d = tokens.chars + DATA_OFFSET;  // data, then the check digit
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

namespace {

// The stride as a constant, so that each row is a store of known size.
template <size_t STRIDE>
void clearRows(LegendCanvas &canvas)
{
    for (auto &row : canvas.rows)
        std::memset(row, WHITE_BYTE, STRIDE);
}

}  // namespace

void clearLegendCanvas(const ImageLayout &layout, LegendCanvas &canvas)
{
    if (layout.fine)
        clearRows<FINE_LAYOUT.stride>(canvas);
    else
        clearRows<STANDARD_LAYOUT.stride>(canvas);
}

namespace {

// ANDs the masks of one cell's 11 glyph rows into the canvas, a whole Word
// (2 or 8 bytes) per row, from `at` in the cell's top row down.
template <typename Word>
void drawCell(const uint8_t (&masks)[GLYPH_ROWS][sizeof(Word)], uint8_t *at)
{
    for (int r = 0; r < GLYPH_ROWS; ++r, at += ROW_PITCH) {
        Word mask, bits;
        std::memcpy(&mask, masks[r], sizeof mask);
        std::memcpy(&bits, at, sizeof bits);
        bits &= mask;
        std::memcpy(at, &bits, sizeof bits);
    }
}

// Draws both lines with masks for UNITS cell positions per byte: 8 pixels
// in the standard layout, 2 half bytes in the fine one. Cell i starts at
// unit 9i, in byte 9i / UNITS at phase 9i % UNITS.
//
// The even cells go first, then the odd ones. A cell's words share a byte
// with its neighbours' and none with the cells two away; drawn in order,
// each cell would read back bytes whose store is still on its way, which
// costs the processor a stall every row.
template <typename Word, int UNITS>
void drawLines(const LegendText &text, const uint8_t (&masks)[GLYPH_COUNT][UNITS][GLYPH_ROWS][sizeof(Word)],
               LegendCanvas &canvas)
{
    for (int line = 0; line < LEGEND_LINES; ++line)
        for (int first = 0; first < 2; ++first)
            for (int i = first; i < LEGEND_CELLS; i += 2) {
                const int unit = GLYPH_COLUMNS * i;
                const int g = glyphIndex(text.lines[line][i]);
                drawCell<Word>(masks[g][unit % UNITS], canvas.rows[line * GLYPH_ROWS] + unit / UNITS);
            }
}

// The last cell's masks end at byte 37 of a 40-byte standard row and at
// byte 151 of a fine one.
constexpr int LAST_CELL_UNIT = GLYPH_COLUMNS * (LEGEND_CELLS - 1);
static_assert(LAST_CELL_UNIT / NARROW_PHASES + NARROW_MASK_BYTES <= 40, "inside a standard row");
static_assert(LAST_CELL_UNIT / WIDE_PHASES + WIDE_MASK_BYTES <= ROW_PITCH, "inside a fine row");

}  // namespace

void drawLegendText(const LegendText &text, const ImageLayout &layout, LegendCanvas &canvas)
{
    if (layout.fine)
        drawLines<uint64_t>(text, GLYPH_MASKS.wide, canvas);
    else
        drawLines<uint16_t>(text, GLYPH_MASKS.narrow, canvas);
}

void drawLegend(const TokenBuffer &tokens, const ImageLayout &layout, LegendText &text,
                LegendCanvas &canvas)
{
    clearLegendCanvas(layout, canvas);
    buildLegendText(tokens, text);
    drawLegendText(text, layout, canvas);
}
