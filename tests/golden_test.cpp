// SPDX-License-Identifier: MIT
// Stored images: for a few data strings in every layout, the file a call
// writes must be byte for byte the one kept under tests/data/, and each
// stored file must read as its data, both by the tests' own decoder and by
// zbar. Between them the legends show every glyph of the font, so a glyph
// drawn differently, which no reader looks at, fails here.
//
// After a deliberate change to the image, rewrite the stored files with
//   QUVIN_UPDATE_GOLDEN=1 build/tests/quvin_tests --gtest_filter='Golden.*'
// and look at every changed image before committing it. Only the value 1
// rewrites; under CI=true the variable is refused.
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

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

// The data of the stored images: the example, which shows every digit, 41
// zeros, and two whose check characters are no digit pair.
std::vector<std::string> goldenData()
{
    return {EXAMPLE_DATA, ZEROS, "01923547700819915396580918394226937526525",
            "28832162431568943564049676717739052833198"};
}

std::string goldenPath(const TestLayout &layout, const std::string &data)
{
    return std::string(QUVIN_GOLDEN_DIR) + "/" + layout.name + "-" + data + ".bmp";
}

bool updating()
{
    const char *update = std::getenv("QUVIN_UPDATE_GOLDEN");
    return update != nullptr && std::string(update) == "1";
}

// Where two files first differ, in words: the byte, and for a pixel byte
// its row from the top and its first pixel column.
std::string firstDifference(const std::vector<uint8_t> &written, const std::vector<uint8_t> &stored,
                            const TestLayout &layout)
{
    size_t at = 0;
    while (at < written.size() && at < stored.size() && written[at] == stored[at])
        ++at;
    std::string where = "byte " + std::to_string(at);
    if (at < 62)
        where += " (header and palette)";
    else if (at < size_t(layout.fileSize))
        where += " (row " + std::to_string(layouts::HEIGHT - 1 - int((at - 62) / size_t(layout.stride))) +
                 " from the top, pixels from column " + std::to_string((at - 62) % size_t(layout.stride) * 8) + ")";
    return where + "; written " + std::to_string(written.size()) + " bytes, stored " +
           std::to_string(stored.size());
}

// The value of the check character worked out by hand for `data`, or -1.
int knownCheckCharacter(const std::string &data)
{
    for (const CheckVector &v : CHECK_VECTORS)
        if (data == v.data)
            return v.checkCharacter;
    return -1;
}

}  // namespace

TEST(Golden, LegendsShowEveryDigit)
{
    std::set<char> shown;
    for (const std::string &data : goldenData())
        for (char c : gs1ElementString(data))
            shown.insert(c);
    EXPECT_EQ(shown.size(), 10u) << "the stored images no longer show every digit glyph";
}

TEST(Golden, WrittenFilesAreTheStoredOnes)
{
    if (updating() && runningInCi())
        FAIL() << "QUVIN_UPDATE_GOLDEN=1 under CI=true: the stored images are compared, never rewritten, in CI";
    const Ean128Function ean128 = sharedEan128();
    ASSERT_NE(ean128, nullptr) << "cannot load EAN128 from " << QUVIN_LIBRARY_PATH;
    ScratchDir scratch;
    for (const TestLayout &layout : layouts::ALL) {
        for (const std::string &data : goldenData()) {
            const std::string stored = goldenPath(layout, data);
            SCOPED_TRACE(stored);
            const std::string path = scratch.path("written.bmp");
            ASSERT_EQ(ean128(QUVIN_LAYOUT_CODE, data.c_str(), path.c_str(), layout.resolution, layout.fineMode),
                      RESULT_OK);
            const std::vector<uint8_t> written = readFile(path);
            ASSERT_EQ(long(written.size()), layout.fileSize);
            if (updating()) {
                if (fileExists(stored) && readFile(stored) == written) {
                    std::cout << "QUVIN_UPDATE_GOLDEN=1: " << stored << " unchanged\n";
                    continue;
                }
                // Through a file beside it and a rename, so a reader sees
                // the old file or the new one, never part of one.
                const std::string fresh = stored + ".new";
                writeFile(fresh, std::string(written.begin(), written.end()));
                ASSERT_EQ(std::rename(fresh.c_str(), stored.c_str()), 0) << "cannot replace " << stored;
                std::cout << "QUVIN_UPDATE_GOLDEN=1: rewrote " << stored << "\n";
                continue;
            }
            ASSERT_TRUE(fileExists(stored))
                << "no stored image " << stored << " (QUVIN_UPDATE_GOLDEN=1 writes it)";
            const std::vector<uint8_t> expected = readFile(stored);
            EXPECT_TRUE(written == expected)
                << layout.name << " image of " << data << " differs from " << stored << " at "
                << firstDifference(written, expected, layout)
                << ". If the change is meant, QUVIN_UPDATE_GOLDEN=1 rewrites the stored images.";
        }
    }
}

// Each stored file is a symbol of its data as the tests' own decoder reads
// it, so a file stored from a broken build cannot pass for a golden one.
TEST(Golden, StoredFilesDecodeAsTheirData)
{
    for (const TestLayout &layout : layouts::ALL) {
        for (const std::string &data : goldenData()) {
            const std::string stored = goldenPath(layout, data);
            SCOPED_TRACE(stored);
            BmpImage image;
            ASSERT_TRUE(image.parse(readFile(stored))) << "missing or no 1-bit BMP file";
            ASSERT_EQ(image.width, layout.width);
            const DecodedSymbol symbol = decodeBars(image, layout.pixelsPerModule, layout.barReduction);
            ASSERT_TRUE(symbol.ok()) << symbol.error;
            EXPECT_EQ(symbol.elementString, gs1ElementString(data));
            EXPECT_EQ(symbol.values.back(), knownCheckCharacter(data));
        }
    }
}

TEST(Golden, ZbarReadsTheStoredFiles)
{
    REQUIRE_TOOL(zbar, "zbarimg", "zbar-tools");
    ScratchDir scratch;
    for (const TestLayout &layout : layouts::ALL) {
        for (const std::string &data : goldenData()) {
            const std::string stored = goldenPath(layout, data);
            SCOPED_TRACE(stored);
            const ZbarReading reading =
                readWithZbar(zbar, stored, layout.pixelsPerModule, scratch.path("scaled.bmp"));
            ASSERT_TRUE(reading.decoded) << "not decoded:\n" << reading.output;
            EXPECT_EQ(reading.data, gs1ElementString(data));
            EXPECT_EQ(reading.type, "CODE-128") << reading.output;
            EXPECT_EQ(reading.modifiers, "GS1") << "FNC1 in first position:\n" << reading.output;
        }
    }
}
