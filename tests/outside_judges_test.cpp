// SPDX-License-Identifier: MIT
// Real bar code readers (zbar, zxing-cpp) decode the library's files, and an
// independent encoder (zint) agrees on every module: the proof that a file
// reported as written is a GS1-128 symbol of exactly the intended element
// string. The element string and its check digit are worked out on the test
// side (support/symbol_decoder.h), apart from the library.
#include "support/bmp_reader.h"
#include "support/sample_data.h"
#include "support/files.h"
#include "support/layouts.h"
#include "support/library.h"
#include "support/symbol_decoder.h"
#include "support/tools.h"
#include "support/zbar.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

// The data strings with known check characters, plus a seeded random set.
std::vector<std::string> sampleData()
{
    std::vector<std::string> data;
    for (const CheckVector &v : CHECK_VECTORS)
        data.push_back(v.data);
    data.push_back(std::string(41, '9'));
    std::mt19937 random(20261222);
    while (data.size() < 28) {
        std::string digits;
        for (int i = 0; i < 41; ++i)
            digits += char('0' + random() % 10);
        data.push_back(digits);
    }
    return data;
}

// Renders `data` in `layout` into the scratch directory; the path, or "" on failure.
std::string render(const ScratchDir &scratch, const std::string &data, const TestLayout &layout)
{
    const Ean128Function ean128 = sharedEan128();
    const std::string path = scratch.path(std::string(layout.name) + "-" + data + ".bmp");
    const int32_t result = ean128 != nullptr ? ean128(QUVIN_LAYOUT_CODE, data.c_str(), path.c_str(), layout.resolution, layout.fineMode) : -1;
    EXPECT_EQ(result, RESULT_OK);
    return result == RESULT_OK ? path : "";
}

BmpImage loadImage(const std::string &path)
{
    BmpImage image;
    EXPECT_TRUE(image.parse(readFile(path))) << path;
    return image;
}

// The 288 modules of the symbol as the top pixel row of the file shows
// them, '1' a bar; sampled at each module's left pixel, which bar
// reduction never moves.
std::string modulesFromTopRow(const BmpImage &image, int pixelsPerModule)
{
    std::string modules;
    for (int k = 0; k < 288; ++k)
        modules += image.black(k * pixelsPerModule, 0) ? '1' : '0';
    return modules;
}

// zint's dump of a symbol, hexadecimal bytes of 8 modules, as '1'/'0'.
std::string modulesFromDump(const std::string &dump)
{
    std::string modules;
    for (size_t i = 0; i + 1 < dump.size();) {
        if (!std::isxdigit(static_cast<unsigned char>(dump[i]))) {
            ++i;
            continue;
        }
        const int byte = std::stoi(dump.substr(i, 2), nullptr, 16);
        for (int bit = 7; bit >= 0; --bit)
            modules += (byte >> bit) & 1 ? '1' : '0';
        i += 2;
    }
    return modules;
}

}  // namespace

TEST(ElementString, IndependentCheckDigitMatchesPublishedValues)
{
    for (const CheckVector &v : CHECK_VECTORS)
        EXPECT_EQ(gs1ElementString(v.data).back(), v.checkDigit) << v.data;
}

// zxing-cpp reads every file as it is, in every layout, as GS1-128: Code 128
// with FNC1 in first position, symbology identifier ]C1.
TEST(Readers, ZxingReadsEveryLayoutAsGs1_128)
{
    REQUIRE_TOOL(zxing, "ZXingReader", "zxing-cpp-tools");
    ScratchDir scratch;
    const std::regex text("Text: *\"([^\"]*)\""), identifier("Identifier: *(\\S+)"), format("Format: *(\\S+)");
    for (const std::string &data : sampleData()) {
        for (const TestLayout &layout : layouts::ALL) {
            SCOPED_TRACE(std::string(layout.name) + " " + data);
            const std::string path = render(scratch, data, layout);
            ASSERT_FALSE(path.empty());
            const std::string out = commandOutput(shellQuote(zxing) + " -format Code128 " + shellQuote(path) + " 2>&1");
            std::smatch m;
            ASSERT_TRUE(std::regex_search(out, m, text)) << "not decoded:\n" << out;
            EXPECT_EQ(m[1].str(), gs1ElementString(data));
            ASSERT_TRUE(std::regex_search(out, m, format)) << out;
            EXPECT_EQ(m[1].str(), "Code128");
            ASSERT_TRUE(std::regex_search(out, m, identifier)) << out;
            EXPECT_EQ(m[1].str(), "]C1") << "FNC1 in first position";
        }
    }
}

// zbar reads every layout (the standard image scaled by 2, support/zbar.h).
TEST(Readers, ZbarReadsEveryLayoutAsGs1_128)
{
    REQUIRE_TOOL(zbar, "zbarimg", "zbar-tools");
    ScratchDir scratch;
    for (const std::string &data : sampleData()) {
        for (const TestLayout &layout : layouts::ALL) {
            SCOPED_TRACE(std::string(layout.name) + " " + data);
            const std::string path = render(scratch, data, layout);
            ASSERT_FALSE(path.empty());
            const ZbarReading reading = readWithZbar(zbar, path, layout.pixelsPerModule, path + "-x2.bmp");
            ASSERT_TRUE(reading.decoded) << "not decoded:\n" << reading.output;
            EXPECT_EQ(reading.data, gs1ElementString(data));
            EXPECT_EQ(reading.type, "CODE-128") << reading.output;
            EXPECT_EQ(reading.modifiers, "GS1") << "FNC1 in first position:\n" << reading.output;
        }
    }
}

// Another encoder, given only the element string, draws the same 288
// modules that the top row of each file shows.
TEST(Peer, ZintDrawsTheSameModules)
{
    REQUIRE_TOOL(zint, "zint", "zint");
    ScratchDir scratch;
    for (const std::string &data : sampleData()) {
        SCOPED_TRACE(data);
        const std::string expected = modulesFromDump(
            commandOutput(shellQuote(zint) + " -b GS1_128 --dump -d " + shellQuote("[91]" + gs1ElementString(data).substr(2))));
        ASSERT_EQ(expected.size(), 288u) << "zint's dump of [91]" << gs1ElementString(data).substr(2);
        for (const TestLayout &layout : layouts::ALL) {
            SCOPED_TRACE(layout.name);
            const std::string path = render(scratch, data, layout);
            ASSERT_FALSE(path.empty());
            EXPECT_EQ(modulesFromTopRow(loadImage(path), layout.pixelsPerModule), expected);
        }
    }
}
