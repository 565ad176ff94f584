// SPDX-License-Identifier: MIT
// The legend: its text, and the drawing of it.
//
// Of the 66 cells, 24 hold the same glyph in every call: "(91)", the four
// hyphens and the 16 fill glyphs. They are drawn when the library is
// compiled, into a background for each layout; a call copies the background
// where it would clear the canvas and draws only the 42 cells of the data
// and check digit. Which cells those are is worked out, also at compile
// time, from the text layout itself.
#include "raster/legend.h"

#include "raster/legend_font.h"

#include <cstring>

/*---- Legend text ----*/

namespace {

constexpr void copyChars(char *to, const char *from, int n)
{
    for (int i = 0; i < n; ++i)
        to[i] = from[i];
}

// Places "(91)", d0..d41 and the hyphens:
//
//   line 0: "(91)" d0..d5 '-' d6..d27
//   line 1: d28..d33 '-' d34 '-' d35..d40 '-' d41
constexpr void placeText(const char *d, LegendText &text)
{
    char *line0 = text.lines[0];
    copyChars(line0, "(91)", 4);
    copyChars(line0 + 4, d, 6);
    line0[10] = '-';
    copyChars(line0 + 11, d + 6, 22);

    char *line1 = text.lines[1];
    copyChars(line1, d + 28, 6);
    line1[6] = '-';
    line1[7] = d[34];
    line1[8] = '-';
    copyChars(line1 + 9, d + 35, 6);
    line1[15] = '-';
    line1[16] = d[41];
}

}  // namespace

void buildLegendText(const TokenBuffer &tokens, LegendText &text)
{
    placeText(tokens.chars + DATA_OFFSET, text);  // data, then the check digit
}

/*---- Where the data go ----*/

namespace {

struct Cell {
    int line, cell;
};

struct DataCells {
    Cell of[LEGEND_CHARACTERS];  // the cell showing d0..d41
};

// Laid out with the letters 'A'.. as d0..d41, the text shows each data
// character's cell; every other cell of the two lines is fixed.
constexpr char MARKER = 'A';

constexpr LegendText markedText()
{
    char markers[LEGEND_CHARACTERS] = {};
    for (int k = 0; k < LEGEND_CHARACTERS; ++k)
        markers[k] = static_cast<char>(MARKER + k);
    LegendText text = {};
    placeText(markers, text);
    return text;
}

constexpr int markerAt(const LegendText &text, int line, int cell)
{
    const int c = text.lines[line][cell];
    return c >= MARKER && c < MARKER + LEGEND_CHARACTERS ? c - MARKER : -1;
}

constexpr DataCells deriveDataCells()
{
    const LegendText text = markedText();
    DataCells cells = {};
    for (int line = 0; line < LEGEND_LINES; ++line)
        for (int cell = 0; cell < LEGEND_CELLS; ++cell)
            if (markerAt(text, line, cell) >= 0)
                cells.of[markerAt(text, line, cell)] = {line, cell};
    return cells;
}

constexpr bool eachDataCharacterOnce()
{
    const LegendText text = markedText();
    int seen[LEGEND_CHARACTERS] = {};
    for (int line = 0; line < LEGEND_LINES; ++line)
        for (int cell = 0; cell < LEGEND_CELLS; ++cell)
            if (markerAt(text, line, cell) >= 0)
                ++seen[markerAt(text, line, cell)];
    for (const int n : seen)
        if (n != 1)
            return false;
    return true;
}
static_assert(eachDataCharacterOnce(), "every data character has a cell of its own");

constexpr DataCells DATA_CELLS = deriveDataCells();

/*---- The background: the fixed cells ----*/

// Cell i starts at unit 9i of its line, a unit being a pixel in the
// standard layout (8 to a byte) and a half byte in the fine one (2 to a
// byte): in byte 9i / UNITS, at phase 9i % UNITS.
constexpr int TEXT_ROWS = LEGEND_LINES * GLYPH_ROWS;  // 22; the rows below stay white

template <int STRIDE>
struct Background {
    uint8_t rows[TEXT_ROWS][STRIDE];
};

template <int STRIDE, int UNITS, int N>
constexpr Background<STRIDE> deriveBackground(const uint8_t (&masks)[GLYPH_COUNT][UNITS][GLYPH_ROWS][N])
{
    const LegendText text = markedText();
    Background<STRIDE> background = {};
    for (auto &row : background.rows)
        for (auto &byte : row)
            byte = WHITE_BYTE;
    for (int line = 0; line < LEGEND_LINES; ++line)
        for (int cell = 0; cell < LEGEND_CELLS; ++cell) {
            if (markerAt(text, line, cell) >= 0)
                continue;
            const int unit = GLYPH_COLUMNS * cell;
            const int g = glyphIndex(text.lines[line][cell]);
            for (int r = 0; r < GLYPH_ROWS; ++r)
                for (int b = 0; b < N; ++b)
                    background.rows[line * GLYPH_ROWS + r][unit / UNITS + b] &= masks[g][unit % UNITS][r][b];
        }
    return background;
}

// The last cell's masks end at byte 37 of a 40-byte standard row and at
// byte 151 of a fine one.
constexpr int LAST_CELL_UNIT = GLYPH_COLUMNS * (LEGEND_CELLS - 1);
static_assert(LAST_CELL_UNIT / NARROW_PHASES + NARROW_MASK_BYTES <= STANDARD_LAYOUT.stride, "");
static_assert(LAST_CELL_UNIT / WIDE_PHASES + WIDE_MASK_BYTES <= FINE_LAYOUT.stride, "");

constexpr Background<STANDARD_LAYOUT.stride> STANDARD_BACKGROUND =
    deriveBackground<STANDARD_LAYOUT.stride>(GLYPH_MASKS.narrow);
constexpr Background<FINE_LAYOUT.stride> FINE_BACKGROUND = deriveBackground<FINE_LAYOUT.stride>(GLYPH_MASKS.wide);

/*---- Drawing ----*/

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

// Where data character k is drawn with masks for UNITS units a byte: the
// canvas row and byte its cell starts at, and the phase within the byte.
struct Place {
    uint8_t line, cell, row, byte, phase;
};

template <int UNITS>
struct Places {
    Place of[LEGEND_CHARACTERS];
};

template <int UNITS>
constexpr Places<UNITS> derivePlaces()
{
    Places<UNITS> places = {};
    for (int k = 0; k < LEGEND_CHARACTERS; ++k) {
        const Cell &c = DATA_CELLS.of[k];
        const int unit = GLYPH_COLUMNS * c.cell;
        places.of[k] = {static_cast<uint8_t>(c.line), static_cast<uint8_t>(c.cell),
                        static_cast<uint8_t>(c.line * GLYPH_ROWS), static_cast<uint8_t>(unit / UNITS),
                        static_cast<uint8_t>(unit % UNITS)};
    }
    return places;
}

// The first STRIDE bytes of each canvas row: the background in the text
// rows, white below; then the data cells. The even data characters go
// first, then the odd ones: a cell's words share a byte with its
// neighbours' and none with the cells two away, and drawn in order each
// cell would read back bytes whose store is still on its way, which costs
// the processor a stall every row.
template <typename Word, int STRIDE, int UNITS>
void paint(const Background<STRIDE> &background,
           const uint8_t (&masks)[GLYPH_COUNT][UNITS][GLYPH_ROWS][sizeof(Word)], const LegendText &text,
           LegendCanvas &canvas)
{
    static constexpr Places<UNITS> PLACES = derivePlaces<UNITS>();
    for (int y = 0; y < TEXT_ROWS; ++y)
        std::memcpy(canvas.rows[y], background.rows[y], STRIDE);
    for (int y = TEXT_ROWS; y < LEGEND_ROWS; ++y)
        std::memset(canvas.rows[y], WHITE_BYTE, STRIDE);

    for (int first = 0; first < 2; ++first)
        for (int k = first; k < LEGEND_CHARACTERS; k += 2) {
            const Place &p = PLACES.of[k];
            const int g = glyphIndex(text.lines[p.line][p.cell]);
            drawCell<Word>(masks[g][p.phase], canvas.rows[p.row] + p.byte);
        }
}

}  // namespace

void drawLegend(const TokenBuffer &tokens, const ImageLayout &layout, LegendText &text,
                LegendCanvas &canvas)
{
    buildLegendText(tokens, text);
    if (layout.fine)
        paint<uint64_t>(FINE_BACKGROUND, GLYPH_MASKS.wide, text, canvas);
    else
        paint<uint16_t>(STANDARD_BACKGROUND, GLYPH_MASKS.narrow, text, canvas);
}
