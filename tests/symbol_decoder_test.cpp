// SPDX-License-Identifier: MIT
// The test-side bar decoder against a symbol another encoder drew and
// against damaged copies of it; it judges the round trip and the stored
// images (round_trip_test.cpp, golden_test.cpp).
#include "support/bmp_reader.h"
#include "support/example.h"
#include "support/files.h"
#include "support/layouts.h"
#include "support/library.h"
#include "support/symbol_decoder.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using layouts::FINE;
using layouts::FINE_REDUCED;
using layouts::STANDARD;

// The modules of a symbol with these character values and the stop pattern.
std::string modulesOf(const std::vector<int> &values)
{
    std::string modules;
    for (int v : values)
        modules += code128::MODULES[v];
    return modules + code128::STOP;
}

// `values` with its check character recomputed.
std::vector<int> withCheck(std::vector<int> values)
{
    long sum = values[0];
    for (size_t i = 1; i + 1 < values.size(); ++i)
        sum += long(i) * values[i];
    values.back() = int(sum % 103);
    return values;
}

const std::string EXAMPLE_ELEMENT_STRING = "91" + std::string(EXAMPLE_DATA) + "8";

}  // namespace

/*---- The decoder ----*/

TEST(SymbolDecoder, PatternsAreTheCode128Characters)
{
    std::set<std::string> distinct;
    for (int v = 0; v < code128::CHARACTERS; ++v) {
        const std::string m = code128::MODULES[v];
        SCOPED_TRACE("value " + std::to_string(v) + ": " + m);
        ASSERT_EQ(m.size(), size_t(code128::CHARACTER_MODULES));
        ASSERT_EQ(m.find_first_not_of("01"), std::string::npos);
        EXPECT_EQ(m.front(), '1');
        EXPECT_EQ(m.back(), '0');
        // Three bars and three spaces of 1 to 4 modules; the bars cover an
        // even number of modules.
        int runs = 0, barModules = 0;
        for (size_t k = 0; k < m.size();) {
            size_t end = k;
            while (end < m.size() && m[end] == m[k])
                ++end;
            EXPECT_LE(end - k, 4u);
            barModules += m[k] == '1' ? int(end - k) : 0;
            ++runs;
            k = end;
        }
        EXPECT_EQ(runs, 6);
        EXPECT_EQ(barModules % 2, 0);
        distinct.insert(m);
    }
    EXPECT_EQ(distinct.size(), size_t(code128::CHARACTERS));
    EXPECT_EQ(code128::modulesOfWidths("2331112"), code128::STOP);  // stop and termination bar
}

TEST(SymbolDecoder, ReadsAnotherEncodersSymbolInEveryLayout)
{
    // EXAMPLE_MODULES is zint's drawing of the example symbol.
    for (const TestLayout &layout : layouts::ALL) {
        SCOPED_TRACE(layout.name);
        const DecodedSymbol symbol = decodeBarPixels(barPixels(EXAMPLE_MODULES, layout), layout.pixelsPerModule,
                                                     layout.barReduction);
        ASSERT_TRUE(symbol.ok()) << symbol.error;
        EXPECT_EQ(symbol.elementString, EXAMPLE_ELEMENT_STRING);
        ASSERT_EQ(symbol.values.size(), 25u);
        EXPECT_EQ(symbol.values.back(), 21);  // the example's check character
    }
}

TEST(SymbolDecoder, RefusesDamagedSymbols)
{
    const std::string modules = EXAMPLE_MODULES;
    const std::vector<int> values =
        decodeBarPixels(barPixels(modules, STANDARD), 1, false).values;  // start to check character
    ASSERT_EQ(values.size(), 25u);
    auto flipped = [&](size_t k) {
        std::string m = modules;
        m[k] = m[k] == '1' ? '0' : '1';
        return m;
    };
    auto changed = [&](size_t i, int value, bool recheck) {
        std::vector<int> v = values;
        v[i] = value;
        return modulesOf(recheck ? withCheck(v) : v);
    };
    std::string marked = barPixels(modules, STANDARD);
    marked[295] = '1';  // a black pixel in the white margin
    std::string wideBar = barPixels(modules, FINE);
    wideBar.insert(0, "1");  // the start character's first bar one pixel too wide
    wideBar.pop_back();

    struct Case { const char *why; std::string pixels; TestLayout layout; };
    const Case cases[] = {
        {"first module white", barPixels(flipped(0), STANDARD), STANDARD},
        {"a module of FNC1 flipped", barPixels(flipped(15), STANDARD), STANDARD},
        {"a data module flipped", barPixels(flipped(100), STANDARD), STANDARD},
        {"a data module flipped, fine", barPixels(flipped(101), FINE), FINE},
        {"a data module flipped, reduced", barPixels(flipped(101), FINE_REDUCED), FINE_REDUCED},
        {"a check character module flipped", barPixels(flipped(270), STANDARD), STANDARD},
        {"a stop module flipped", barPixels(flipped(280), STANDARD), STANDARD},
        {"the termination bar gone", barPixels(modules.substr(0, 286), STANDARD), STANDARD},
        {"another data pair, same check", barPixels(changed(5, values[5] + 1, false), STANDARD), STANDARD},
        {"another check character", barPixels(changed(24, (values[24] + 1) % 103, false), FINE), FINE},
        {"Start B", barPixels(changed(0, 104, true), STANDARD), STANDARD},
        {"no FNC1", barPixels(changed(1, 42, true), STANDARD), STANDARD},
        {"a Code B switch among the pairs", barPixels(changed(7, 100, true), STANDARD), STANDARD},
        {"a mark in the margin", marked, STANDARD},
        {"a bar 4n + 1 pixels wide", wideBar, FINE},
        {"reduced bars read as unreduced", barPixels(modules, FINE_REDUCED), FINE},
        {"unreduced bars read as reduced", barPixels(modules, FINE), FINE_REDUCED},
        {"fine bars read as standard", barPixels(modules, FINE), STANDARD},
    };
    for (const Case &c : cases) {
        const DecodedSymbol symbol = decodeBarPixels(c.pixels, c.layout.pixelsPerModule, c.layout.barReduction);
        EXPECT_FALSE(symbol.ok()) << c.why << ": read as " << symbol.elementString;
        EXPECT_TRUE(symbol.elementString.empty()) << c.why;
    }
}

TEST(SymbolDecoder, EveryBarRowMustMatchTheTopOne)
{
    const Ean128Function ean128 = sharedEan128();
    ASSERT_NE(ean128, nullptr) << "cannot load EAN128 from " << QUVIN_LIBRARY_PATH;
    ScratchDir scratch;
    const std::string path = scratch.path("example.bmp");
    ASSERT_EQ(ean128(QUVIN_LAYOUT_CODE, EXAMPLE_DATA, path.c_str(), 300, 0), RESULT_OK);
    BmpImage image;
    ASSERT_TRUE(image.parse(readFile(path)));
    const DecodedSymbol symbol = decodeBars(image, 1, false);
    ASSERT_TRUE(symbol.ok()) << symbol.error;
    EXPECT_EQ(symbol.elementString, EXAMPLE_ELEMENT_STRING);

    // One pixel of bar row 40 (column 99) turned over: the top row still
    // reads, but the bars are no longer one row drawn 65 times.
    image.bytes[image.dataOffset + size_t(image.height - 1 - 40) * size_t(image.stride) + 12] ^= 0x10;
    EXPECT_FALSE(decodeBars(image, 1, false).ok());
}
