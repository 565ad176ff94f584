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

#include <cstddef>
#include <cstring>

/*---- Legend text ----*/

namespace {

struct LegendText {
    char lines[LEGEND_LINES][LEGEND_CELLS];  // NUL: a cell with no character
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
    uint8_t bytes[static_cast<size_t>(LEGEND_ROWS * STRIDE)];  // file order, bottom row first
};

template <int STRIDE, size_t UNIT_COUNT, size_t MASK_BYTES>
constexpr Background<STRIDE> deriveBackground(const uint8_t (&masks)[GLYPH_COUNT][UNIT_COUNT][GLYPH_ROWS][MASK_BYTES])
{
    constexpr int UNITS = static_cast<int>(UNIT_COUNT);
    constexpr int N = static_cast<int>(MASK_BYTES);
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

/*---- Drawing: the data cells, two at a time ----*/

// Neighbouring data cells are drawn as one pair: 40 of the 42 have a
// neighbour on the same line, so 22 draws put them all in place. A pair's
// ink lies in glyph columns 3 to 17 of its two cells (no glyph inks columns
// 0-2 or 8), 15 units from unit 9c + 3 of its first cell c: within 4 bytes
// at any of the 8 phases of a standard row, and within 8 at either half of
// a byte of a fine one. The masks are worked out for every first digit and
// every second digit or none, in the digits' own rows and phases, when the
// library is compiled.
constexpr int INK_FROM = 3;        // the first glyph column with ink
constexpr int PAIR_COLUMNS = 2 * GLYPH_COLUMNS - INK_FROM;  // 15: columns 3..17 of two cells
constexpr int NO_DIGIT = 10;       // a pair's second "digit" when the cell stands alone
constexpr int SECOND_DIGITS = 10 + 1;  // 0..9 and NO_DIGIT
constexpr int PAIR_NARROW_BYTES = 4;
constexpr int PAIR_WIDE_BYTES = 8;
static_assert(PAIR_COLUMNS + NARROW_PHASES - 1 <= 8 * PAIR_NARROW_BYTES, "");
static_assert(4 * PAIR_COLUMNS + 4 * (WIDE_PHASES - 1) <= 8 * PAIR_WIDE_BYTES, "");

struct PairMasks {
    uint8_t narrow[NARROW_PHASES][10][SECOND_DIGITS][GLYPH_ROWS][PAIR_NARROW_BYTES];
    uint8_t wide[WIDE_PHASES][10][SECOND_DIGITS][GLYPH_ROWS][PAIR_WIDE_BYTES];
};

// Row r of the pair (first, second), columns 3..17, `perColumn` bits a column.
constexpr uint64_t pairBits(int first, int second, int r, int perColumn)
{
    const uint64_t inkOfFirst = legend_font_detail::rowBits(LEGEND_FONT[first][r], perColumn) &
                                ((uint64_t{1} << (perColumn * (GLYPH_COLUMNS - INK_FROM))) - 1);
    const uint64_t ofSecond =
        second == NO_DIGIT ? 0 : legend_font_detail::rowBits(LEGEND_FONT[second][r], perColumn);
    return (inkOfFirst << (perColumn * GLYPH_COLUMNS)) | ofSecond;
}

constexpr PairMasks derivePairMasks()
{
    PairMasks masks = {};
    for (int first = 0; first < 10; ++first)
        for (int second = 0; second < SECOND_DIGITS; ++second)
            for (int r = 0; r < GLYPH_ROWS; ++r) {
                for (int phase = 0; phase < NARROW_PHASES; ++phase)
                    putAndMask(pairBits(first, second, r, 1), PAIR_COLUMNS, phase, PAIR_NARROW_BYTES,
                               masks.narrow[phase][first][second][r]);
                for (int phase = 0; phase < WIDE_PHASES; ++phase)
                    putAndMask(pairBits(first, second, r, 4), 4 * PAIR_COLUMNS, 4 * phase, PAIR_WIDE_BYTES,
                               masks.wide[phase][first][second][r]);
            }
    return masks;
}

constexpr PairMasks PAIR_MASKS = derivePairMasks();

// One draw: data characters `first` and `second` (NO_DIGIT for a cell that
// stands alone), and where the ink of its first cell's top glyph row starts:
// the offset from the start of the legend rows and the phase in that byte.
// The glyph rows below lie STRIDE bytes before it each.
struct Draw {
    uint8_t first, second;
    uint16_t offset;
    uint8_t phase;
};

constexpr int DRAW_COUNT = [] {
    int draws = 0;
    for (int k = 0; k < LEGEND_CHARACTERS; ++draws) {
        const bool pair = k + 1 < LEGEND_CHARACTERS && DATA_CELLS.of[k + 1].line == DATA_CELLS.of[k].line &&
                          DATA_CELLS.of[k + 1].cell == DATA_CELLS.of[k].cell + 1;
        k += pair ? 2 : 1;
    }
    return draws;
}();
static_assert(DRAW_COUNT == 22, "20 pairs and the two cells between hyphens");

template <int STRIDE, int UNITS>
struct Draws {
    Draw of[DRAW_COUNT];
};

template <int STRIDE, int UNITS>
constexpr Draws<STRIDE, UNITS> deriveDraws()
{
    Draws<STRIDE, UNITS> draws = {};
    for (int k = 0, d = 0; k < LEGEND_CHARACTERS; ++d) {
        const Cell &c = DATA_CELLS.of[k];
        const bool pair = k + 1 < LEGEND_CHARACTERS && DATA_CELLS.of[k + 1].line == c.line &&
                          DATA_CELLS.of[k + 1].cell == c.cell + 1;
        const int unit = GLYPH_COLUMNS * c.cell + INK_FROM;
        draws.of[d] = {static_cast<uint8_t>(k), static_cast<uint8_t>(pair ? k + 1 : NO_DIGIT),
                       static_cast<uint16_t>(fileRow(c.line, 0) * STRIDE + unit / UNITS),
                       static_cast<uint8_t>(unit % UNITS)};
        k += pair ? 2 : 1;
    }
    return draws;
}

// The last pair, cells 31 and 32, ends within the row: byte 35 + 4 of a
// standard row, byte 141 + 8 of a fine one.
static_assert((GLYPH_COLUMNS * 31 + INK_FROM) / 8 + PAIR_NARROW_BYTES <= STANDARD_LAYOUT.stride, "");
static_assert((GLYPH_COLUMNS * 31 + INK_FROM) / 2 + PAIR_WIDE_BYTES <= FINE_LAYOUT.stride, "");

// ANDs the masks of a pair's 11 glyph rows into the rows, a whole Word (4
// or 8 bytes) per row, from `at` in the top row down. Unrolled, each row is
// one load of its mask and one AND into the row.
template <typename Word, int STRIDE>
void drawPair(const uint8_t (&masks)[GLYPH_ROWS][sizeof(Word)], uint8_t *at)
{
#pragma GCC unroll 11
    for (int r = 0; r < GLYPH_ROWS; ++r)
        andMask<Word>(at - r * STRIDE, masks[r]);
}

// The background, then the data cells. The even draws go first, then the
// odd ones: a draw's words share bytes with its neighbours' and none with
// the draws two away, and drawn in order each would read back bytes whose
// store is still on its way, which costs the processor a stall every row.
template <typename Word, int STRIDE, int UNITS, size_t PHASES>
void paint(const Background<STRIDE> &background,
           const uint8_t (&masks)[PHASES][10][SECOND_DIGITS][GLYPH_ROWS][sizeof(Word)], const char *digits,
           uint8_t *rows)
{
    static constexpr Draws<STRIDE, UNITS> DRAWS = deriveDraws<STRIDE, UNITS>();
    std::memcpy(rows, background.bytes, sizeof background.bytes);
    for (int first = 0; first < 2; ++first)
        for (int d = first; d < DRAW_COUNT; d += 2) {
            const Draw &w = DRAWS.of[d];
            const int second = w.second == NO_DIGIT ? NO_DIGIT : digits[w.second] - '0';
            drawPair<Word, STRIDE>(masks[w.phase][digits[w.first] - '0'][second], rows + w.offset);
        }
}

}  // namespace

void drawLegend(const TokenBuffer &tokens, const ImageLayout &layout, uint8_t *rows)
{
    const char *characters = tokens.chars + DATA_OFFSET;  // the data, then the check digit
    if (layout.fine)
        paint<uint64_t, FINE_LAYOUT.stride, WIDE_PHASES>(FINE_BACKGROUND, PAIR_MASKS.wide, characters, rows);
    else
        paint<uint32_t, STANDARD_LAYOUT.stride, NARROW_PHASES>(STANDARD_BACKGROUND, PAIR_MASKS.narrow, characters,
                                                               rows);
}
