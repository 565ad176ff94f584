// SPDX-License-Identifier: MIT
// The legend: its text, and the drawing of it.
//
// Of the 66 cells, 24 hold the same glyph in every call: "(91)", the four
// hyphens and the 16 fill glyphs. They are drawn when the library is
// compiled, into a background for each layout, already in the order the file
// stores the rows; a call copies the background into the file and draws
// only the 42 cells of the data and check digit. Which cells those are is
// worked out, also at compile time, from the text layout itself.
#include "raster/legend.h"

#include "raster/legend_font.h"

#include <cstring>

/*---- Legend text ----*/

namespace {

constexpr int LEGEND_LINE_LENGTH = LEGEND_CELLS;

struct LegendText {
    char lines[LEGEND_LINES][LEGEND_LINE_LENGTH];  // NUL: a cell with no character
};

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

/*---- Where the data go ----*/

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
// byte): in byte 9i / UNITS, at phase 9i % UNITS. Glyph row r of line l is
// legend row 11l + r from the top, file row 24 - 11l - r of the legend.
static_assert(LEGEND_LINES * GLYPH_ROWS <= LEGEND_ROWS, "22 text rows, the rows below stay white");

constexpr int fileRow(int line, int r) { return LEGEND_ROWS - 1 - line * GLYPH_ROWS - r; }

template <int STRIDE>
struct Background {
    uint8_t bytes[LEGEND_ROWS * STRIDE];  // file order, bottom row first
};

template <int STRIDE, int UNITS, int N>
constexpr Background<STRIDE> deriveBackground(const uint8_t (&masks)[GLYPH_COUNT][UNITS][GLYPH_ROWS][N])
{
    const LegendText text = markedText();
    Background<STRIDE> background = {};
    for (auto &byte : background.bytes)
        byte = WHITE_BYTE;
    for (int line = 0; line < LEGEND_LINES; ++line)
        for (int cell = 0; cell < LEGEND_CELLS; ++cell) {
            if (markerAt(text, line, cell) >= 0)
                continue;
            const int unit = GLYPH_COLUMNS * cell;
            const int g = glyphIndex(text.lines[line][cell]);
            for (int r = 0; r < GLYPH_ROWS; ++r)
                for (int b = 0; b < N; ++b)
                    background.bytes[fileRow(line, r) * STRIDE + unit / UNITS + b] &= masks[g][unit % UNITS][r][b];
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

// Where data character k is drawn with masks for UNITS units a byte: the
// offset of its cell's top glyph row from the start of the legend rows, and
// the phase within the byte. The glyph rows below it lie STRIDE bytes
// before it each.
struct Place {
    uint16_t offset;
    uint8_t phase;
};

template <int STRIDE, int UNITS>
struct Places {
    Place of[LEGEND_CHARACTERS];
};

template <int STRIDE, int UNITS>
constexpr Places<STRIDE, UNITS> derivePlaces()
{
    Places<STRIDE, UNITS> places = {};
    for (int k = 0; k < LEGEND_CHARACTERS; ++k) {
        const Cell &c = DATA_CELLS.of[k];
        const int unit = GLYPH_COLUMNS * c.cell;
        places.of[k] = {static_cast<uint16_t>(fileRow(c.line, 0) * STRIDE + unit / UNITS),
                        static_cast<uint8_t>(unit % UNITS)};
    }
    return places;
}

// ANDs the masks of one cell's 11 glyph rows into the rows, a whole Word (2
// or 8 bytes) per row, from `at` in the cell's top row down. Unrolled, each
// row is one load of its mask and one AND into the row.
template <typename Word, int STRIDE>
void drawCell(const uint8_t (&masks)[GLYPH_ROWS][sizeof(Word)], uint8_t *at)
{
#pragma GCC unroll 11
    for (int r = 0; r < GLYPH_ROWS; ++r)
        andMask<Word>(at - r * STRIDE, masks[r]);
}

// The background, then the data cells. The even data characters go first,
// then the odd ones: a cell's words share a byte with its neighbours' and
// none with the cells two away, and drawn in order each cell would read
// back bytes whose store is still on its way, which costs the processor a
// stall every row.
template <typename Word, int STRIDE, int UNITS>
void paint(const Background<STRIDE> &background,
           const uint8_t (&masks)[GLYPH_COUNT][UNITS][GLYPH_ROWS][sizeof(Word)], const char *characters,
           uint8_t *rows)
{
    static constexpr Places<STRIDE, UNITS> PLACES = derivePlaces<STRIDE, UNITS>();
    std::memcpy(rows, background.bytes, sizeof background.bytes);
    for (int first = 0; first < 2; ++first)
        for (int k = first; k < LEGEND_CHARACTERS; k += 2) {
            const Place &p = PLACES.of[k];
            drawCell<Word, STRIDE>(masks[glyphIndex(characters[k])][p.phase], rows + p.offset);
        }
}

}  // namespace

void drawLegend(const TokenBuffer &tokens, const ImageLayout &layout, uint8_t *rows)
{
    const char *characters = tokens.chars + DATA_OFFSET;  // the data, then the check digit
    if (layout.fine)
        paint<uint64_t, FINE_LAYOUT.stride>(FINE_BACKGROUND, GLYPH_MASKS.wide, characters, rows);
    else
        paint<uint16_t, STANDARD_LAYOUT.stride>(STANDARD_BACKGROUND, GLYPH_MASKS.narrow, characters, rows);
}
