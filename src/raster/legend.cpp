#include "raster/legend.h"

#include "raster/legend_font.h"

#include <cstring>

/*---- Legend text ----*/

void buildLegendText(const TokenBuffer &tokens, LegendText &text)
{
    const char *d = tokens.chars + DATA_OFFSET;  // data, then the check digit
    char *line = text.lines[0];
    std::memcpy(line, "(91)", 4);
    int pos = 4;
    for (int i = 0; i < LEGEND_CHARACTERS; ++i) {
        if (i == 28) {
            line = text.lines[1];
            pos = 0;
        }
        if (i == 6 || i == 34 || i == 35 || i == 41)
            line[pos++] = '-';
        line[pos++] = d[i];
    }
}

/*---- Drawing ----*/

void clearLegendCanvas(const ImageLayout &layout, LegendCanvas &canvas)
{
    for (auto &row : canvas.rows)
        std::memset(row, WHITE_BYTE, static_cast<size_t>(layout.stride));
}

namespace {

// Draws glyph row r of each of the 33 cells into one canvas row. The cells'
// black bits are run through an accumulator and cleared a whole byte at a
// time; a cell is 9 bits wide in the standard layout and 36 in the fine one.
void drawGlyphRow(const int (&glyphs)[LEGEND_CELLS], int r, bool fine, uint8_t *row)
{
    const int cellBits = fine ? 4 * GLYPH_COLUMNS : GLYPH_COLUMNS;
    uint64_t pending = 0;  // the low `count` bits are not yet drawn
    int count = 0;
    for (const int g : glyphs) {
        const uint64_t bits = fine ? GLYPH_BITS.wide[g][r] : GLYPH_BITS.narrow[g][r];
        pending = (pending << cellBits) | bits;
        count += cellBits;
        while (count >= 8) {
            count -= 8;
            *row++ &= static_cast<uint8_t>(~(pending >> count));
        }
    }
    // The bits left over (1 standard, 4 fine) are column 8 of the last cell,
    // which no glyph blackens: there is nothing more to draw.
}

}  // namespace

void drawLegendText(const LegendText &text, const ImageLayout &layout, LegendCanvas &canvas)
{
    for (int line = 0; line < LEGEND_LINES; ++line) {
        int glyphs[LEGEND_CELLS];
        for (int i = 0; i < LEGEND_CELLS; ++i)
            glyphs[i] = glyphIndex(text.lines[line][i]);
        for (int r = 0; r < GLYPH_ROWS; ++r)
            drawGlyphRow(glyphs, r, layout.fine, canvas.rows[line * GLYPH_ROWS + r]);
    }
}

void drawLegend(const TokenBuffer &tokens, const ImageLayout &layout, LegendText &text,
                LegendCanvas &canvas)
{
    clearLegendCanvas(layout, canvas);
    buildLegendText(tokens, text);
    drawLegendText(text, layout, canvas);
}
