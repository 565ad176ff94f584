// SPDX-License-Identifier: MIT
// A round trip: data through quvin.so in every layout, and the bars of each
// file read back by the tests' own decoder.
#include "support/bmp_reader.h"
#include "support/sample_data.h"
#include "support/files.h"
#include "support/layouts.h"
#include "support/library.h"
#include "support/symbol_decoder.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// A few hundred random data strings, and some whose check characters are
// the letter tokens, in every layout: the bars of each file must read back
// as "91", the data and the check digit worked out on the test side. The
// seed is fixed, so every run tries the same strings; QUVIN_TEST_SEED tries
// others, and a failure prints the seed it ran with.
TEST(RoundTrip, RandomDataReadsBackInEveryLayout)
{
    const Ean128Function ean128 = sharedEan128();
    ASSERT_NE(ean128, nullptr) << "cannot load EAN128 from " << QUVIN_LIBRARY_PATH;
    const char *fixed = std::getenv("QUVIN_TEST_SEED");
    const unsigned seed = fixed != nullptr && *fixed != '\0' ? unsigned(std::strtoul(fixed, nullptr, 10))
                                                               : 20261222u;
    SCOPED_TRACE("seed " + std::to_string(seed) + " (QUVIN_TEST_SEED=" + std::to_string(seed) + " repeats this run)");
    std::mt19937 random(seed);

    std::vector<std::string> data = {ZEROS, std::string(41, '9')};
    for (const CheckVector &v : CHECK_VECTORS)
        if (v.checkCharacter >= 100)  // the letter tokens
            data.push_back(v.data);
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
        struct Call { const TestLayout &layout; int32_t resolution, fineMode; };
        const Call calls[] = {
            {layouts::STANDARD, standardResolution, standardResolution == 600 ? 0 : anyMode},
            {layouts::FINE, 600, anyMode == 0 || anyMode == 1 ? 2 : anyMode},
            {layouts::FINE_REDUCED, 600, 1},
        };
        for (const Call &c : calls) {
            SCOPED_TRACE(std::string(c.layout.name) + " (" + std::to_string(c.resolution) + ", " +
                         std::to_string(c.fineMode) + "), data " + d);
            ASSERT_EQ(ean128(QUVIN_LAYOUT_CODE, d.c_str(), path.c_str(), c.resolution, c.fineMode), RESULT_OK);
            BmpImage image;
            ASSERT_TRUE(image.parse(readFile(path)));
            ASSERT_EQ(image.width, c.layout.width);
            const DecodedSymbol symbol = decodeBars(image, c.layout.pixelsPerModule, c.layout.barReduction);
            ASSERT_TRUE(symbol.ok()) << symbol.error;
            ASSERT_EQ(symbol.elementString, gs1ElementString(d));
        }
    }
}
