// SPDX-License-Identifier: MIT
// The test-side bar decoder, first against a symbol another encoder drew and
// against damaged copies of it, then as the judge of a round trip: random
// data through quvin.so in every layout, and the bars of each file read back.
#include "support/bmp_reader.h"
#include "support/example.h"
#include "support/files.h"
#include "support/library.h"
#include "support/symbol_decoder.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct Layout {
    const char *name;
    int pixelsPerModule;
    bool barReduction;
    int width;
};
const Layout STANDARD = {"standard", 1, false, 300};
const Layout FINE = {"fine", 4, false, 1200};
const Layout FINE_REDUCED = {"fine with bar reduction", 4, true, 1200};
const Layout LAYOUTS[] = {STANDARD, FINE, FINE_REDUCED};

// Modules ('1' a bar) as the pixel row of `layout`: each module widened,
// with reduction each bar's last pixel white, white to the width.
std::string pixelsOf(const std::string &modules, const Layout &layout)
{
    std::string row;
    for (char m : modules)
        row.append(size_t(layout.pixelsPerModule), m);
    if (layout.barReduction)
        for (size_t p = 0; p < row.size(); ++p)
            if (row[p] == '1' && (p + 1 == row.size() || row[p + 1] == '0'))
                row[p] = '0';
    row.resize(size_t(layout.width), '0');
    return row;
}

// The modules of a symbol with these character values and the stop pattern.
std::string modulesOf(const std::vector<int> &values)
{
    std::string widths;
    for (int v : values)
        widths += code128::PATTERNS[v];
    widths += code128::STOP;
    std::string modules;
    for (size_t j = 0; j < widths.size(); ++j)
        modules.append(size_t(widths[j] - '0'), j % 2 == 0 ? '1' : '0');
    return modules;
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
        const std::string p = code128::PATTERNS[v];
        SCOPED_TRACE("value " + std::to_string(v) + ": " + p);
        ASSERT_EQ(p.size(), 6u);
        int modules = 0, barModules = 0;
        for (size_t j = 0; j < p.size(); ++j) {
            ASSERT_TRUE(p[j] >= '1' && p[j] <= '4');
            modules += p[j] - '0';
            barModules += j % 2 == 0 ? p[j] - '0' : 0;
        }
        EXPECT_EQ(modules, 11);
        EXPECT_EQ(barModules % 2, 0);
        distinct.insert(p);
    }
    EXPECT_EQ(distinct.size(), size_t(code128::CHARACTERS));
    EXPECT_EQ(modulesOf({}), "1100011101011");  // the stop pattern and termination bar
}

TEST(SymbolDecoder, ReadsAnotherEncodersSymbolInEveryLayout)
{
    // EXAMPLE_MODULES is zint's drawing of the example symbol.
    for (const Layout &layout : LAYOUTS) {
        SCOPED_TRACE(layout.name);
        const DecodedSymbol symbol = decodeBarPixels(pixelsOf(EXAMPLE_MODULES, layout), layout.pixelsPerModule,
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
        decodeBarPixels(pixelsOf(modules, STANDARD), 1, false).values;  // start to check character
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
    std::string marked = pixelsOf(modules, STANDARD);
    marked[295] = '1';  // a black pixel in the white margin
    std::string wideBar = pixelsOf(modules, FINE);
    wideBar.insert(0, "1");  // the start character's first bar one pixel too wide
    wideBar.pop_back();

    struct Case { const char *why; std::string pixels; Layout layout; };
    const Case cases[] = {
        {"first module white", pixelsOf(flipped(0), STANDARD), STANDARD},
        {"a module of FNC1 flipped", pixelsOf(flipped(15), STANDARD), STANDARD},
        {"a data module flipped", pixelsOf(flipped(100), STANDARD), STANDARD},
        {"a data module flipped, fine", pixelsOf(flipped(101), FINE), FINE},
        {"a data module flipped, reduced", pixelsOf(flipped(101), FINE_REDUCED), FINE_REDUCED},
        {"a check character module flipped", pixelsOf(flipped(270), STANDARD), STANDARD},
        {"a stop module flipped", pixelsOf(flipped(280), STANDARD), STANDARD},
        {"the termination bar gone", pixelsOf(modules.substr(0, 286), STANDARD), STANDARD},
        {"another data pair, same check", pixelsOf(changed(5, values[5] + 1, false), STANDARD), STANDARD},
        {"another check character", pixelsOf(changed(24, (values[24] + 1) % 103, false), FINE), FINE},
        {"Start B", pixelsOf(changed(0, 104, true), STANDARD), STANDARD},
        {"no FNC1", pixelsOf(changed(1, 42, true), STANDARD), STANDARD},
        {"a Code B switch among the pairs", pixelsOf(changed(7, 100, true), STANDARD), STANDARD},
        {"a mark in the margin", marked, STANDARD},
        {"a bar 4n + 1 pixels wide", wideBar, FINE},
        {"reduced bars read as unreduced", pixelsOf(modules, FINE_REDUCED), FINE},
        {"unreduced bars read as reduced", pixelsOf(modules, FINE), FINE_REDUCED},
        {"fine bars read as standard", pixelsOf(modules, FINE), STANDARD},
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
    ASSERT_EQ(ean128(10, EXAMPLE_DATA, path.c_str(), 300, 0), RESULT_OK);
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

/*---- Round trip through quvin.so ----*/

// A few hundred random data strings, and some whose check characters are
// the letter tokens, in every layout: the bars of each file must read back
// as "91", the data and the check digit worked out above. The seed is fixed,
// so every run tries the same strings; QUVIN_TEST_SEED tries others, and a
// failure prints the seed it ran with.
TEST(RoundTrip, RandomDataReadsBackInEveryLayout)
{
    const Ean128Function ean128 = sharedEan128();
    ASSERT_NE(ean128, nullptr) << "cannot load EAN128 from " << QUVIN_LIBRARY_PATH;
    const char *fixed = std::getenv("QUVIN_TEST_SEED");
    const unsigned seed = fixed != nullptr && *fixed != '\0' ? unsigned(std::strtoul(fixed, nullptr, 10))
                                                               : 20261222u;
    SCOPED_TRACE("seed " + std::to_string(seed) + " (QUVIN_TEST_SEED=" + std::to_string(seed) + " repeats this run)");
    std::mt19937 random(seed);

    std::vector<std::string> data = {
        std::string(41, '0'),
        std::string(41, '9'),
        "01923547700819915396580918394226937526525",  // check character 100
        "01442685046397786028126769401510790989673",  // 101
        "28832162431568943564049676717739052833198",  // 102
    };
    while (data.size() < 300) {
        std::string digits;
        for (int i = 0; i < 41; ++i)
            digits += char('0' + random() % 10);
        data.push_back(digits);
    }

    // Every way of asking for each layout: the standard one at 300, 400 and
    // 1200 whatever the fine mode, and at 600 with fine mode 0; the fine one
    // at 600 with any fine mode but 0 and 1.
    ScratchDir scratch;
    const std::string path = scratch.path("round-trip.bmp");
    const int32_t resolutions[] = {300, 400, 600, 1200};
    for (const std::string &d : data) {
        const int32_t anyMode = int32_t(random());
        const int32_t standardResolution = resolutions[random() % 4];
        struct Call { const Layout &layout; int32_t resolution, fineMode; };
        const Call calls[] = {
            {STANDARD, standardResolution, standardResolution == 600 ? 0 : anyMode},
            {FINE, 600, anyMode == 0 || anyMode == 1 ? 2 : anyMode},
            {FINE_REDUCED, 600, 1},
        };
        for (const Call &c : calls) {
            SCOPED_TRACE(std::string(c.layout.name) + " (" + std::to_string(c.resolution) + ", " +
                         std::to_string(c.fineMode) + "), data " + d);
            ASSERT_EQ(ean128(10, d.c_str(), path.c_str(), c.resolution, c.fineMode), RESULT_OK);
            BmpImage image;
            ASSERT_TRUE(image.parse(readFile(path)));
            ASSERT_EQ(image.width, c.layout.width);
            const DecodedSymbol symbol = decodeBars(image, c.layout.pixelsPerModule, c.layout.barReduction);
            ASSERT_TRUE(symbol.ok()) << symbol.error;
            ASSERT_EQ(symbol.elementString, gs1ElementString(d));
        }
    }
}
