// SPDX-License-Identifier: MIT
// Real bar code readers (zbar, zxing-cpp) decode the library's files, and an
// independent encoder (zint) agrees on every module: the proof that a file
// reported as written is a GS1-128 symbol of exactly the intended element
// string. The element string and its check digit are worked out on the test
// side (support/symbol_decoder.h), apart from the library.
#include "support/bmp_reader.h"
#include "support/files.h"
#include "support/library.h"
#include "support/symbol_decoder.h"
#include "support/tools.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Layout {
    const char *name;
    int32_t resolution, fineMode;
    int pixelsPerModule;
};
const Layout LAYOUTS[] = {
    {"standard", 300, 0, 1},
    {"fine-reduced", 600, 1, 4},
    {"fine", 600, 2, 4},
};

// Data strings with known check characters, plus a seeded random set.
std::vector<std::string> sampleData()
{
    std::vector<std::string> data = {
        "95990913234012345678901234560112310012500",
        "00000000000000000000000000000000000000000",
        "99999999999999999999999999999999999999999",
        "01923547700819915396580918394226937526525",
        "01442685046397786028126769401510790989673",
        "28832162431568943564049676717739052833198",
        "06429113846068641011132033255130651734873",
    };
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
std::string render(const ScratchDir &scratch, const std::string &data, const Layout &layout)
{
    const Ean128Function ean128 = sharedEan128();
    const std::string path = scratch.path(std::string(layout.name) + "-" + data + ".bmp");
    const int32_t result = ean128 != nullptr ? ean128(10, data.c_str(), path.c_str(), layout.resolution, layout.fineMode) : -1;
    EXPECT_EQ(result, RESULT_OK);
    return result == RESULT_OK ? path : "";
}

void putLe32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A copy of a 1-bit image scaled by `factor` in both directions, nearest
// neighbour, with the same palette.
void writeScaledCopy(const BmpImage &image, int factor, const std::string &path)
{
    const int width = image.width * factor, height = image.height * factor;
    const int stride = (width + 31) / 32 * 4;
    std::vector<uint8_t> file(62 + size_t(stride) * size_t(height), 0);
    std::copy(image.bytes.begin(), image.bytes.begin() + 62, file.begin());
    putLe32(file, 2, uint32_t(file.size()));
    putLe32(file, 10, 62);
    putLe32(file, 18, uint32_t(width));
    putLe32(file, 22, uint32_t(height));
    putLe32(file, 34, uint32_t(file.size() - 62));
    for (int y = 0; y < height; ++y) {
        const uint8_t *from = image.row(y / factor);
        uint8_t *to = file.data() + 62 + size_t(height - 1 - y) * size_t(stride);
        for (int x = 0; x < stride * 8; ++x) {
            const int source = x < width ? x / factor : image.width - 1;
            if ((from[source / 8] >> (7 - source % 8)) & 1)
                to[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    writeFile(path, std::string(file.begin(), file.end()));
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
    EXPECT_EQ(gs1ElementString("95990913234012345678901234560112310012500").back(), '8');
    EXPECT_EQ(gs1ElementString("00000000000000000000000000000000000000000").back(), '2');
    EXPECT_EQ(gs1ElementString("28832162431568943564049676717739052833198").back(), '9');
}

// zxing-cpp reads every file as it is, in every layout, as GS1-128: Code 128
// with FNC1 in first position, symbology identifier ]C1.
TEST(Readers, ZxingReadsEveryLayoutAsGs1_128)
{
    REQUIRE_TOOL(zxing, "ZXingReader", "zxing-cpp-tools");
    ScratchDir scratch;
    const std::regex text("Text: *\"([^\"]*)\""), identifier("Identifier: *(\\S+)"), format("Format: *(\\S+)");
    for (const std::string &data : sampleData()) {
        for (const Layout &layout : LAYOUTS) {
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

// zbar reads every layout; 1-pixel modules are at the edge of what it
// resolves, so it gets the standard image scaled by 2 (nearest neighbour),
// and the fine images as they are.
TEST(Readers, ZbarReadsEveryLayoutAsGs1_128)
{
    REQUIRE_TOOL(zbar, "zbarimg", "zbar-tools");
    ScratchDir scratch;
    const std::regex symbol("<symbol ([^>]*)><data><!\\[CDATA\\[([^\\]]*)\\]\\]>");
    const std::regex type("type='([^']*)'"), modifiers("modifiers='([^']*)'");
    for (const std::string &data : sampleData()) {
        for (const Layout &layout : LAYOUTS) {
            SCOPED_TRACE(std::string(layout.name) + " " + data);
            std::string path = render(scratch, data, layout);
            ASSERT_FALSE(path.empty());
            if (layout.pixelsPerModule == 1) {
                const std::string scaled = path + "-x2.bmp";
                writeScaledCopy(loadImage(path), 2, scaled);
                path = scaled;
            }
            const std::string out = commandOutput(shellQuote(zbar) + " --xml -q " + shellQuote(path) + " 2>/dev/null");
            std::smatch m, attribute;
            ASSERT_TRUE(std::regex_search(out, m, symbol)) << "not decoded:\n" << out;
            EXPECT_EQ(m[2].str(), gs1ElementString(data));
            const std::string attributes = m[1].str();
            ASSERT_TRUE(std::regex_search(attributes, attribute, type)) << out;
            EXPECT_EQ(attribute[1].str(), "CODE-128");
            ASSERT_TRUE(std::regex_search(attributes, attribute, modifiers)) << "FNC1 in first position:\n" << out;
            EXPECT_EQ(attribute[1].str(), "GS1") << "FNC1 in first position";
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
        for (const Layout &layout : LAYOUTS) {
            SCOPED_TRACE(layout.name);
            const std::string path = render(scratch, data, layout);
            ASSERT_FALSE(path.empty());
            EXPECT_EQ(modulesFromTopRow(loadImage(path), layout.pixelsPerModule), expected);
        }
    }
}
