// SPDX-License-Identifier: MIT
// The outside judges. Real bar code readers (zbar, zxing-cpp) decode the
// library's files, and an independent encoder (zint) agrees on every module:
// the proof that a file reported as written is a GS1-128 symbol of exactly
// the intended element string. The element string and its check digit are
// worked out on the test side (support/symbol_decoder.h), apart from the
// library; zint also checks that decoder's table of characters.
#include "support/bmp_reader.h"
#include "support/sample_data.h"
#include "support/files.h"
#include "support/layouts.h"
#include "support/library.h"
#include "support/symbol_decoder.h"
#include "support/tools.h"
#include "support/zbar.h"
#include "support/zxing.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <regex>
#include <set>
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

// zint's dump of a symbol as '1'/'0': groups of hexadecimal digits, each
// digit four modules (the last group can be a single digit).
std::string modulesFromDump(const std::string &dump)
{
    std::string modules;
    for (char c : dump) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            continue;
        const int nibble = std::stoi(std::string(1, c), nullptr, 16);
        for (int bit = 3; bit >= 0; --bit)
            modules += (nibble >> bit) & 1 ? '1' : '0';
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
    for (const std::string &data : sampleData()) {
        for (const TestLayout &layout : layouts::ALL) {
            SCOPED_TRACE(std::string(layout.name) + " " + data);
            const std::string path = render(scratch, data, layout);
            ASSERT_FALSE(path.empty());
            const ZxingReading reading = readWithZxing(zxing, path);
            ASSERT_TRUE(reading.decoded) << "not decoded:\n" << reading.output;
            EXPECT_EQ(reading.elementString, gs1ElementString(data));
            EXPECT_EQ(reading.format, "Code128") << reading.output;
            EXPECT_EQ(reading.identifier, "]C1") << "FNC1 in first position:\n" << reading.output;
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

// The decoder's table of symbol characters is held against another
// encoder: zint draws symbols of known characters that between them hold
// every value from 0 to 105, and the decoder's table must read each 11
// modules as a value, the check character as the symbol's modulo-103 sum,
// the last 13 as the stop pattern, and the values through the code sets as
// the very characters given to zint. Which code set changes zint chooses is
// its own affair (versions differ: Shift or Code A for two tab characters);
// the characters are not. A slip copied between the library's table and the
// decoder's cannot hide from this.
TEST(Peer, ZintDrawsEveryCharacterAsTheDecodersTableHasIt)
{
    REQUIRE_TOOL(zint, "zint", "zint");
    struct Symbol { std::string symbology, data, characters; };  // data as zint --esc takes it
    std::vector<Symbol> symbols = {
        {"CODE128", "A", "A"},                        // Start B
        {"CODE128", "\\t", "\t"},                    // Start A
        {"CODE128", "0000a", "0000a"},                // Start C, then Code B
        {"CODE128", "ab\\t\\tcd", "ab\t\tcd"},        // Shift or Code A and back
        {"CODE128", "ab\\t\\t\\t\\tcd", "ab\t\t\t\tcd"},  // Code A and back: four shifts would be longer
        {"GS1_128", "[91]00", "[FNC1]9100"},          // FNC1 in first position
    };
    for (int first = 0; first < 100; first += 20) {  // the digit pairs 00 to 99, 20 to a symbol
        Symbol pairs{"CODE128", "", ""};
        for (int p = first; p < first + 20; ++p)
            pairs.data += std::to_string(p / 10) + std::to_string(p % 10);
        pairs.characters = pairs.data;
        symbols.push_back(pairs);
    }

    std::set<int> seen;
    for (const Symbol &s : symbols) {
        SCOPED_TRACE(s.symbology + " " + s.data);
        std::string modules = modulesFromDump(commandOutput(shellQuote(zint) + " -b " + s.symbology +
                                                            " --esc --dump -d " + shellQuote(s.data)));
        modules.erase(modules.find_last_of('1') + 1);  // the dump's last digit filled with spaces
        const size_t stop = std::strlen(code128::STOP);
        ASSERT_GE(modules.size(), stop + 2 * code128::CHARACTER_MODULES);
        ASSERT_EQ((modules.size() - stop) % code128::CHARACTER_MODULES, 0u) << modules;
        EXPECT_EQ(modules.substr(modules.size() - stop), code128::STOP);
        std::vector<int> read;
        for (size_t k = 0; k + stop < modules.size(); k += code128::CHARACTER_MODULES)
            read.push_back(code128::valueOf(modules.substr(k, code128::CHARACTER_MODULES)));
        ASSERT_EQ(std::count(read.begin(), read.end(), -1), 0) << "modules no value has: " << modules;
        const int check = read.back();
        read.pop_back();
        long sum = read[0];
        for (size_t i = 1; i < read.size(); ++i)
            sum += long(i) * read[i];
        EXPECT_EQ(check, int(sum % code128::MODULUS)) << "modules " << modules;
        EXPECT_EQ(code128::charactersOf(read), s.characters) << "modules " << modules;
        seen.insert(read.begin(), read.end());
    }
    for (int v = 0; v < code128::CHARACTERS; ++v)
        EXPECT_EQ(seen.count(v), 1u) << "no symbol holds value " << v;
}

// What the readers print, in each form their versions have: ZXingReader
// 1.4 and 2.3, zbarimg 0.23.90 and 0.23.93, and zbar's base64 data. The
// same element string must come out of each.
TEST(ReaderOutput, EveryVersionsFormGivesTheElementString)
{
    const std::string element = "91344811955695073329012068503875214043785441";
    for (const std::string &text : {element, "(91)" + element.substr(2)}) {
        SCOPED_TRACE(text);
        const ZxingReading reading = parseZxingOutput("Text:       \"" + text +
                                                      "\"\nFormat:     Code128\nIdentifier: ]C1\nContent:    GS1\n");
        ASSERT_TRUE(reading.decoded);
        EXPECT_EQ(reading.elementString, element);
        EXPECT_EQ(reading.format, "Code128");
        EXPECT_EQ(reading.identifier, "]C1");
    }
    const std::string symbol = "<symbol type='CODE-128' quality='65' orientation='UP' modifiers='GS1'>";
    const std::string forms[] = {
        symbol + "<data><![CDATA[" + element + "]]></data></symbol>",
        symbol + "<polygon points='+1139,+0 +7,+1'/><data><![CDATA[" + element + "]]></data></symbol>",
        symbol + "<polygon points='+1139,+0'/><data format='base64' length='44'><![CDATA[" +
            "OTEzNDQ4MTE5NTU2OTUwNzMzMjkwMTIwNjg1MDM4NzUyMTQwNDM3ODU0NDE=\n]]></data></symbol>",
    };
    for (const std::string &form : forms) {
        SCOPED_TRACE(form);
        const ZbarReading reading =
            parseZbarXml("<barcodes xmlns='http://zbar.sourceforge.net/2008/barcode'>\n<source href='a.bmp'>\n"
                         "<index num='0'>\n" + form + "\n</index>\n</source>\n</barcodes>\n");
        ASSERT_TRUE(reading.decoded);
        EXPECT_EQ(reading.data, element);
        EXPECT_EQ(reading.type, "CODE-128");
        EXPECT_EQ(reading.modifiers, "GS1");
    }
}
