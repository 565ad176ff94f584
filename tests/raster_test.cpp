// SPDX-License-Identifier: MIT
// The bar row, the legend and its font, drawn into the tests' own buffers.
#include "raster/image_layout.h"
#include "raster/bar_row.h"
#include "raster/legend.h"
#include "raster/legend_font.h"
#include "symbol/check_characters.h"
#include "symbol/module_expansion.h"
#include "support/example.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct NamedLayout { const char *name; ImageLayout layout; };
const NamedLayout LAYOUTS[] = {
    {"standard", STANDARD_LAYOUT},
    {"fine", FINE_LAYOUT},
    {"fine with bar reduction", FINE_REDUCED_LAYOUT},
};

TokenBuffer checked(const std::string &data)
{
    TokenBuffer buffer = INITIAL_TOKEN_BUFFER;
    copyData(buffer, data.c_str());
    computeDataCheckDigit(buffer);
    EXPECT_TRUE(computeSymbolCheck(buffer));
    return buffer;
}

ModuleString modulesFor(const std::string &data)
{
    ModuleString modules;
    expandModules(checked(data), modules);
    return modules;
}

// Pixel p of a row as '1' black or '0' white.
char pixel(const uint8_t *row, int p) { return (row[p / 8] >> (7 - p % 8)) & 1 ? '0' : '1'; }

std::string pixels(const uint8_t *row, int count)
{
    std::string s;
    for (int p = 0; p < count; ++p)
        s += pixel(row, p);
    return s;
}

// What the bar row should show, worked out on strings: every module widened
// to 1 or 4 pixels; with reduction the last pixel of each bar turned white.
std::string expectedBarPixels(const ModuleString &modules, const ImageLayout &layout)
{
    const int scale = layout.fine ? 4 : 1;
    std::string s;
    for (int k = 0; k < SYMBOL_MODULES; ++k)
        s.append(size_t(scale), modules.modules[k]);
    if (layout.barReduction)
        for (size_t p = 0; p < s.size(); ++p)
            if (s[p] == '1' && (p + 1 == s.size() || s[p + 1] == '0'))
                s[p] = '0';
    s.append(size_t(layout.stride * 8) - s.size(), '0');
    return s;
}

const std::string ZEROS(41, '0');
const std::string EXAMPLE = EXAMPLE_DATA;

}  // namespace

/*---- Bar row ----*/

TEST(BarRow, PixelsFollowTheModulesInEveryLayout)
{
    const ModuleString modules = modulesFor(EXAMPLE);
    for (const NamedLayout &l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        BarRow row;
        drawBarRow(modules, l.layout, row);
        EXPECT_EQ(pixels(row.bytes, l.layout.stride * 8), expectedBarPixels(modules, l.layout));
    }
}

TEST(BarRow, AnyModulesDrawAsTheirPixels)
{
    // Module strings no symbol has, so that every byte value of bar bits
    // meets every byte position and both neighbours it can have.
    uint32_t seed = 12345;
    for (int round = 0; round < 64; ++round) {
        ModuleString modules;
        std::memset(modules.modules, '0', sizeof modules.modules);
        for (int k = 0; k < SYMBOL_MODULES; ++k) {
            seed = seed * 1103515245u + 12345u;
            modules.modules[k] = (seed >> 16) & 1 ? '1' : '0';
        }
        if (round == 0)
            std::memset(modules.modules, '1', SYMBOL_MODULES);  // one long bar
        for (const NamedLayout &l : LAYOUTS) {
            SCOPED_TRACE(std::string(l.name) + ", round " + std::to_string(round));
            BarRow row;
            drawBarRow(modules, l.layout, row);
            ASSERT_EQ(pixels(row.bytes, l.layout.stride * 8), expectedBarPixels(modules, l.layout));
        }
    }
}

TEST(BarRow, KnownBytes)
{
    const ModuleString modules = modulesFor(ZEROS);
    BarRow standard, fine, reduced;
    drawBarRow(modules, STANDARD_LAYOUT, standard);
    drawBarRow(modules, FINE_LAYOUT, fine);
    drawBarRow(modules, FINE_REDUCED_LAYOUT, reduced);

    EXPECT_EQ(standard.bytes[0], 0x2C);  // modules 11010011, black where '1'
    for (int i = 36; i < ROW_PITCH; ++i)
        EXPECT_EQ(standard.bytes[i], 0xFF) << "byte " << i;
    EXPECT_EQ(fine.bytes[0], 0x00);      // modules 0 and 1, both bars
    EXPECT_EQ(reduced.bytes[0], 0x01);   // module 1 ends the bar: its last pixel is white
    EXPECT_EQ(fine.bytes[1], 0xF0);      // module 2 a space, module 3 a bar (odd: lower half)
}

TEST(BarRow, ReductionTrimsTheTerminationBar)
{
    BarRow row;
    drawBarRow(modulesFor(ZEROS), FINE_REDUCED_LAYOUT, row);
    const std::string p = pixels(row.bytes, 1216);
    EXPECT_EQ(p.substr(1136, 16), "1110000011111110");  // modules 284..287 = "1011"
    EXPECT_EQ(p.find('1', 1151), std::string::npos);
}

/*---- Legend text ----*/

TEST(LegendText, TwoLinesWithHyphens)
{
    struct Case { std::string data; const char *line0; const char *line1; };
    const Case cases[] = {
        {EXAMPLE, "(91)959909-1323401234567890123456", "011231-0-012500-8"},
        {ZEROS, "(91)000000-0000000000000000000000", "000000-0-000000-2"},
        // letter tokens stay as they are in the text: S( opens a pair
        {"S(" + ZEROS.substr(2), "(91)S(0000-0000000000000000000000", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        LegendText text = {};
        buildLegendText(checked(c.data), text);
        EXPECT_EQ(std::string(text.lines[0], LEGEND_LINE_LENGTH), c.line0 + std::string(17, '\0'));
        if (c.line1 != nullptr) {
            EXPECT_EQ(std::string(text.lines[1], LEGEND_LINE_LENGTH), c.line1 + std::string(33, '\0'));
        }
    }
}

TEST(LegendText, GlyphForEachCharacter)
{
    struct Case { char c; int glyph; };
    const Case cases[] = {
        {'0', 0}, {'7', 7}, {'9', 9}, {'(', GLYPH_OPEN}, {')', GLYPH_CLOSE}, {'-', GLYPH_HYPHEN},
        {'\0', GLYPH_FILL}, {'S', 0}, {'F', 0}, {' ', 0}, {'\xE9', 0},  // non-digits read as 0
    };
    for (const Case &c : cases)
        EXPECT_EQ(glyphIndex(c.c), c.glyph) << "character " << int(c.c);
}

/*---- Legend drawing ----*/

namespace {

// Whether every canvas row shows the text's glyphs pixel by pixel, as the
// font defines them, white elsewhere within the stride.
::testing::AssertionResult canvasShowsText(const LegendCanvas &canvas, const LegendText &text,
                                           const ImageLayout &layout)
{
    const int scale = layout.fine ? 4 : 1;
    for (int y = 0; y < LEGEND_ROWS; ++y) {
        const int line = y / GLYPH_ROWS, r = y % GLYPH_ROWS;
        std::string expected;
        for (int i = 0; i < LEGEND_CELLS && line < LEGEND_LINES; ++i)
            for (int q = 0; q < GLYPH_COLUMNS; ++q)
                expected.append(size_t(scale), glyphPixel(glyphIndex(text.lines[line][i]), r, q) ? '1' : '0');
        expected.append(size_t(layout.stride * 8) - expected.size(), '0');
        const std::string actual = pixels(canvas.rows[y], layout.stride * 8);
        if (actual != expected)
            return ::testing::AssertionFailure() << "canvas row " << y << "\n  actual   " << actual
                                                 << "\n  expected " << expected;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(Legend, EveryCellShowsItsGlyphInEveryLayout)
{
    const TokenBuffer tokens = checked(EXAMPLE);
    for (const NamedLayout &l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        LegendText text = {};
        LegendCanvas canvas;
        std::memset(&canvas, 0x00, sizeof canvas);  // all black, so clearing must happen
        drawLegend(tokens, l.layout, text, canvas);
        EXPECT_TRUE(canvasShowsText(canvas, text, l.layout));
        // Bytes beyond the stride are neither cleared nor drawn.
        for (int i = l.layout.stride; i < ROW_PITCH; ++i)
            ASSERT_EQ(canvas.rows[0][i], 0x00) << "byte " << i;
    }
}

TEST(Legend, EveryGlyphInEveryDataCell)
{
    // The drawing masks hold each glyph at each place a cell can start in a
    // byte; one character throughout the data puts its glyph in all 42 data
    // cells, and so at every such place. NUL stands for the fill glyph.
    const std::string characters("0123456789()-\0", 14);
    for (const char c : characters) {
        TokenBuffer tokens = INITIAL_TOKEN_BUFFER;
        std::memset(tokens.chars + DATA_OFFSET, c, LEGEND_CHARACTERS);  // data and check digit
        for (const NamedLayout &l : LAYOUTS) {
            SCOPED_TRACE(std::string(l.name) + ", glyph " + std::to_string(glyphIndex(c)));
            LegendText text = {};
            LegendCanvas canvas;
            drawLegend(tokens, l.layout, text, canvas);
            EXPECT_TRUE(canvasShowsText(canvas, text, l.layout));
        }
    }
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
