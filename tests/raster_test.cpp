// SPDX-License-Identifier: MIT
// The bar row, the legend and its font, drawn into the tests' own buffers.
#include "raster/image_layout.h"
#include "raster/bar_row.h"
#include "raster/legend.h"
#include "raster/legend_font.h"
#include "symbol/code128_patterns.h"
#include "support/bmp_reader.h"
#include "support/checked_symbol.h"
#include "support/example.h"
#include "support/layouts.h"
#include "support/legend_model.h"
#include "support/sample_data.h"
#include "support/symbol_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each layout as the tests state it (support/layouts.h) beside the
// library's own, which the drawing takes.
struct NamedLayout { const TestLayout &stated; ImageLayout layout; const char *name; };
const NamedLayout LAYOUTS[] = {
    {layouts::STANDARD, STANDARD_LAYOUT, layouts::STANDARD.name},
    {layouts::FINE_REDUCED, FINE_REDUCED_LAYOUT, layouts::FINE_REDUCED.name},
    {layouts::FINE, FINE_LAYOUT, layouts::FINE.name},
};

// The symbol's modules as a string, '1' a bar: each value's 11 modules, or
// the stop's 13, as the tests' decoder table has them (support/symbol_decoder.h,
// written apart from the library's pattern table and held against zint).
std::string modulesOf(const SymbolValues &values)
{
    std::string s;
    for (int t = 0; t < TOKEN_COUNT; ++t)
        s += values.of[t] < code128::CHARACTERS ? code128::MODULES[values.of[t]] : code128::STOP;
    return s;
}

std::string pixels(const uint8_t *row, int count) { return pixelsOfRow(row, count); }

// What the bar row should show: the tests' bar-pixel model, then white to
// the end of the stored row.
std::string expectedBarPixels(const std::string &modules, const TestLayout &layout)
{
    return barPixels(modules, layout) + std::string(size_t(layout.stride * 8 - layout.width), '0');
}

const std::string EXAMPLE = EXAMPLE_DATA;

}  // namespace

/*---- Layouts ----*/

TEST(ImageLayout, AgreesWithTheStatedLayouts)
{
    for (const NamedLayout &l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(l.layout.width, l.stated.width);
        EXPECT_EQ(l.layout.stride, l.stated.stride);
        EXPECT_EQ(l.layout.fine ? 4 : 1, l.stated.pixelsPerModule);
        EXPECT_EQ(l.layout.barReduction, l.stated.barReduction);
    }
}

/*---- Bar row ----*/

TEST(BarRow, MatchesAnIndependentEncoder)
{
    // Module strings of the GS1-128 symbols for (91) + data + check digit as
    // an independent encoder (zint --dump) draws them, without quiet zones.
    struct Case { const char *data; const char *modules; };
    const Case cases[] = {
        {EXAMPLE_DATA, EXAMPLE_MODULES},
        {"01923547700819915396580918394226937526525",  // symbol check value 100
         "110100111001111010111011110110110110011011001010111100010001000110"
         "100011101101011000010010001100100110010111001111011011011011101110"
         "101111000101110110001011001001000110011100101101000100010110111000"
         "111001001101010001111011000010010111001001101101110001011011100010"
         "101111011101100011101011"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        BarRow row;
        drawBarRow(checkedSymbol(c.data).values, STANDARD_LAYOUT, row);
        EXPECT_EQ(pixels(row.bytes, STANDARD_LAYOUT.stride * 8), c.modules + std::string(32, '0'));
    }
}

TEST(BarRow, EveryValueAtEveryPlaceInEveryLayout)
{
    // Values no data can make, so that each value meets each of the 26
    // places and many neighbours: place t holds (start + 41t) mod 106, the
    // last place any value up to the stop.
    for (int start = 0; start < PATTERN_COUNT; ++start) {
        SymbolValues values;
        for (int t = 0; t < TOKEN_COUNT; ++t)
            values.of[t] = uint8_t(t + 1 == TOKEN_COUNT ? start : (start + 41 * t) % STOP_VALUE);
        const std::string modules = modulesOf(values);
        for (const NamedLayout &l : LAYOUTS) {
            SCOPED_TRACE(std::string(l.name) + ", start " + std::to_string(start));
            BarRow row;
            std::memset(row.bytes, 0x00, sizeof row.bytes);  // all black, so whitening must happen
            drawBarRow(values, l.layout, row);
            ASSERT_EQ(pixels(row.bytes, l.layout.stride * 8), expectedBarPixels(modules, l.stated));
        }
    }
}

TEST(BarRow, KnownBytes)
{
    const SymbolValues values = checkedSymbol(ZEROS.c_str()).values;
    BarRow standard, fine, reduced;
    drawBarRow(values, STANDARD_LAYOUT, standard);
    drawBarRow(values, FINE_LAYOUT, fine);
    drawBarRow(values, FINE_REDUCED_LAYOUT, reduced);

    EXPECT_EQ(standard.bytes[0], 0x2C);  // modules 11010011, black where '1'
    for (int i = 36; i < STANDARD_LAYOUT.stride; ++i)
        EXPECT_EQ(standard.bytes[i], 0xFF) << "byte " << i;
    EXPECT_EQ(fine.bytes[0], 0x00);      // modules 0 and 1, both bars
    EXPECT_EQ(reduced.bytes[0], 0x01);   // module 1 ends the bar: its last pixel is white
    EXPECT_EQ(fine.bytes[1], 0xF0);      // module 2 a space, module 3 a bar (odd: lower half)
}

TEST(BarRow, StartFnc1StopAndTheTrimmedTerminationBar)
{
    BarRow row;
    drawBarRow(checkedSymbol(ZEROS.c_str()).values, STANDARD_LAYOUT, row);
    const std::string modules = pixels(row.bytes, SYMBOL_MODULES);
    EXPECT_EQ(modules.substr(0, 11), "11010011100");     // Start C
    EXPECT_EQ(modules.substr(11, 11), "11110101110");    // FNC1
    EXPECT_EQ(modules.substr(275, 13), "1100011101011"); // stop and termination bar

    drawBarRow(checkedSymbol(ZEROS.c_str()).values, FINE_REDUCED_LAYOUT, row);
    const std::string p = pixels(row.bytes, 1216);
    EXPECT_EQ(p.substr(1136, 16), "1110000011111110");  // modules 284..287 = "1011"
    EXPECT_EQ(p.find('1', 1151), std::string::npos);
}

/*---- Legend ----*/

namespace {

// Whether the legend rows (file order, bottom row first) show the two lines
// pixel by pixel as the tests' own legend model draws them, white elsewhere
// within the stride. NUL in a line is the fill glyph.
::testing::AssertionResult rowsShowText(const uint8_t *rows, const legend_model::Lines &lines, const TestLayout &layout)
{
    for (int y = 0; y < LEGEND_ROWS; ++y) {
        const std::string expected = legend_model::rowPixels(lines, layout, y, layout.stride * 8);
        const std::string actual = pixels(rows + (LEGEND_ROWS - 1 - y) * layout.stride, layout.stride * 8);
        if (actual != expected)
            return ::testing::AssertionFailure() << "legend row " << y << " from the top\n  actual   " << actual
                                                 << "\n  expected " << expected;
    }
    return ::testing::AssertionSuccess();
}

std::string line1(const char *text) { return text + std::string(33 - std::strlen(text), '\0'); }

}  // namespace

TEST(Legend, TwoLinesWithHyphensInEveryLayout)
{
    struct Case { std::string data; const char *line0; const char *line1; };
    const Case cases[] = {
        {EXAMPLE, "(91)959909-1323401234567890123456", "011231-0-012500-8"},
        {ZEROS, "(91)000000-0000000000000000000000", "000000-0-000000-2"},
    };
    for (const Case &c : cases)
        for (const NamedLayout &l : LAYOUTS) {
            SCOPED_TRACE(c.data + ", " + l.name);
            LegendRows rows;
            std::memset(&rows, 0x00, sizeof rows);  // all black, so whitening must happen
            drawLegend(checkedSymbol(c.data.c_str()).tokens, l.layout, rows.bytes);
            EXPECT_TRUE(rowsShowText(rows.bytes, {c.line0, line1(c.line1)}, l.stated));
            // Bytes beyond the legend's rows are left alone.
            for (size_t i = size_t(LEGEND_ROWS * l.layout.stride); i < sizeof rows.bytes; ++i)
                ASSERT_EQ(rows.bytes[i], 0x00) << "byte " << i;
        }
}

TEST(Legend, EveryDigitInEveryDataCell)
{
    // The drawing masks hold each glyph at each place a cell can start in a
    // byte; one digit throughout the data and check digit puts its glyph in
    // all 42 data cells, and so at every such place.
    for (char c = '0'; c <= '9'; ++c) {
        TokenBuffer tokens = INITIAL_TOKEN_BUFFER;
        std::memset(tokens.chars + DATA_OFFSET, c, LEGEND_CHARACTERS);
        const std::string d(28, c);
        const legend_model::Lines lines = {"(91)" + d.substr(0, 6) + "-" + d.substr(0, 22),
                                      line1((d.substr(0, 6) + "-" + c + "-" + d.substr(0, 6) + "-" + c).c_str())};
        for (const NamedLayout &l : LAYOUTS) {
            SCOPED_TRACE(std::string(l.name) + ", digit " + c);
            LegendRows rows;
            drawLegend(tokens, l.layout, rows.bytes);
            EXPECT_TRUE(rowsShowText(rows.bytes, lines, l.stated));
        }
    }
}

TEST(LegendText, GlyphForEachCharacter)
{
    struct Case { char c; int glyph; };
    const Case cases[] = {
        {'0', 0}, {'7', 7}, {'9', 9}, {'(', GLYPH_OPEN}, {')', GLYPH_CLOSE}, {'-', GLYPH_HYPHEN},
        {'\0', GLYPH_FILL}, {'S', 0}, {' ', 0}, {'\xE9', 0},  // anything else stays in the table
    };
    for (const Case &c : cases)
        EXPECT_EQ(glyphIndex(c.c), c.glyph) << "character " << int(c.c);
}

/*---- Font ----*/

TEST(LegendFont, KnownPixels)
{
    auto count = [](int g) {
        int n = 0;
        for (int r = 0; r < GLYPH_ROWS; ++r)
            for (int q = 0; q < GLYPH_COLUMNS; ++q)
                n += glyphPixel(g, r, q);
        return n;
    };
    EXPECT_EQ(count(GLYPH_FILL), 15);
    EXPECT_EQ(count(1), 10);
    EXPECT_EQ(count(GLYPH_HYPHEN), 4);

    EXPECT_TRUE(glyphPixel(8, 1, 4) && glyphPixel(8, 1, 5));
    EXPECT_FALSE(glyphPixel(8, 1, 3) || glyphPixel(8, 1, 6));
    for (int q = 0; q < GLYPH_COLUMNS; ++q)
        EXPECT_FALSE(glyphPixel(8, 0, q) || glyphPixel(8, 10, q)) << "column " << q;

    EXPECT_TRUE(glyphPixel(7, 1, 3));   // the 7's top bar, absent at its foot
    EXPECT_FALSE(glyphPixel(7, 9, 3));
    EXPECT_TRUE(glyphPixel(4, 7, 7));   // only the 4 reaches column 7
    EXPECT_TRUE(glyphPixel(GLYPH_OPEN, 0, 6) && glyphPixel(GLYPH_OPEN, 5, 4));
}
