// SPDX-License-Identifier: MIT
// EAN128 end to end, through quvin.so loaded the way a host loads it.
#include "support/bmp_reader.h"
#include "support/files.h"
#include "support/layouts.h"
#include "support/legend_model.h"
#include "support/library.h"
#include "support/sample_data.h"
#include "support/symbol_decoder.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <sys/mman.h>

namespace {

class Ean128 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ean128 = sharedEan128();
        ASSERT_NE(ean128, nullptr) << "cannot load EAN128 from " << QUVIN_LIBRARY_PATH;
    }
    BmpImage render(const char *data, int32_t resolution, int32_t fineMode, const char *name = "out.bmp")
    {
        const std::string path = scratch.path(name);
        EXPECT_EQ(ean128(10, data, path.c_str(), resolution, fineMode), RESULT_OK);
        BmpImage image;
        EXPECT_TRUE(image.parse(readFile(path))) << path;
        return image;
    }

    Ean128Function ean128 = nullptr;
    ScratchDir scratch;
};

// Whether the 25 legend rows under the bars show `data` as the tests' own
// legend model draws it (support/legend_model.h), the right way up: the
// model's row 0, directly under the bars, is image row 65.
::testing::AssertionResult legendAsModelled(const BmpImage &image, const std::string &data, const TestLayout &layout)
{
    const legend_model::Lines lines = legend_model::linesOf(gs1ElementString(data).substr(2));
    for (int y = 0; y < legend_model::ROWS; ++y) {
        const std::string expected = legend_model::rowPixels(lines, layout, y, layout.width);
        const std::string actual = image.pixels(layouts::BAR_ROWS + y);
        if (actual != expected)
            return ::testing::AssertionFailure() << "legend row " << y << " from the top\n  actual   " << actual
                                                 << "\n  expected " << expected;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

/*---- Argument checks ----*/

TEST_F(Ean128, ArgumentErrorsTouchNoFile)
{
    const std::string data41 = ZEROS, data40 = ZEROS.substr(0, 40), data42 = ZEROS + "0";
    std::string badPair = ZEROS;
    badPair[13] = 'A';  // "0A": a digit followed by a letter
    std::string fPair = ZEROS, sPair = ZEROS, hPair = ZEROS, pPair = ZEROS, lastLetter = ZEROS;
    fPair.replace(4, 2, "F0");
    sPair.replace(6, 2, "S7");
    hPair.replace(10, 2, "H-");
    pPair.replace(0, 2, "PS");
    lastLetter[40] = 'F';
    struct Case { const char *why; int32_t layoutCode; const char *data; bool nullPath; int32_t resolution; int32_t code; };
    const Case cases[] = {
        {"layout 9 wins over bad data and resolution", 9, "12", false, 500, RESULT_BAD_LAYOUT},
        {"layout 0", 0, data41.c_str(), false, 300, RESULT_BAD_LAYOUT},
        {"null data", 10, nullptr, false, 300, RESULT_BAD_ARGUMENT},
        {"null path", 10, data41.c_str(), true, 300, RESULT_BAD_ARGUMENT},
        {"empty data", 10, "", false, 300, RESULT_BAD_ARGUMENT},
        {"40 characters", 10, data40.c_str(), false, 300, RESULT_BAD_ARGUMENT},
        {"42 characters", 10, data42.c_str(), false, 300, RESULT_BAD_ARGUMENT},
        {"resolution 500", 10, data41.c_str(), false, 500, RESULT_BAD_ARGUMENT},
        {"resolution 0", 10, data41.c_str(), false, 0, RESULT_BAD_ARGUMENT},
        {"bad resolution is found before bad data", 10, badPair.c_str(), false, 500, RESULT_BAD_ARGUMENT},
        {"digit then letter", 10, badPair.c_str(), false, 300, RESULT_BAD_DATA},
        {"a letter token's letter: F", 10, fPair.c_str(), false, 300, RESULT_BAD_DATA},
        {"S, in the standard layout too", 10, sPair.c_str(), false, 300, RESULT_BAD_DATA},
        {"H", 10, hPair.c_str(), false, 600, RESULT_BAD_DATA},
        {"P", 10, pPair.c_str(), false, 400, RESULT_BAD_DATA},
        {"the last character, paired with the check digit", 10, lastLetter.c_str(), false, 300, RESULT_BAD_DATA},
        {"bad data in the fine layout", 10, badPair.c_str(), false, 600, RESULT_BAD_DATA},
    };
    const std::string keep = scratch.path("existing.bmp");
    const std::string absent = scratch.path("absent.bmp");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        writeFile(keep, "a file that must stay as it is");
        EXPECT_EQ(ean128(c.layoutCode, c.data, c.nullPath ? nullptr : keep.c_str(), c.resolution, 1), c.code);
        const std::vector<uint8_t> after = readFile(keep);
        EXPECT_EQ(std::string(after.begin(), after.end()), "a file that must stay as it is");

        EXPECT_EQ(ean128(c.layoutCode, c.data, c.nullPath ? nullptr : absent.c_str(), c.resolution, 1), c.code);
        EXPECT_FALSE(fileExists(absent));
    }
}

TEST_F(Ean128, UnterminatedDataIsReadNoFurtherThanNeeded)
{
    // 42 characters and then an unreadable page: the length check stops at
    // the 42nd byte and must not touch the page.
    const long page = ::sysconf(_SC_PAGESIZE);
    char *area = static_cast<char *>(::mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(::mprotect(area + page, size_t(page), PROT_NONE), 0);
    char *data = area + page - 42;
    std::memset(data, '0', 42);
    EXPECT_EQ(ean128(10, data, scratch.path("x.bmp").c_str(), 300, 0), RESULT_BAD_ARGUMENT);
    ::munmap(area, size_t(2 * page));
}

/*---- Layouts ----*/

TEST_F(Ean128, ResolutionAndFineModeChooseTheLayout)
{
    // Byte 0 of the top row: 0x2C standard (modules 11010011), 0x00 fine,
    // 0x01 fine with reduction (module 1 ends a bar).
    struct Case { int32_t resolution, fineMode; const TestLayout &layout; uint8_t firstByte; };
    const Case cases[] = {
        {300, 0, layouts::STANDARD, 0x2C}, {300, 1, layouts::STANDARD, 0x2C}, {400, 1, layouts::STANDARD, 0x2C},
        {1200, 1, layouts::STANDARD, 0x2C}, {1200, 2, layouts::STANDARD, 0x2C}, {600, 0, layouts::STANDARD, 0x2C},
        {600, 1, layouts::FINE_REDUCED, 0x01}, {600, 2, layouts::FINE, 0x00}, {600, -1, layouts::FINE, 0x00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.resolution) + "/" + std::to_string(c.fineMode));
        const BmpImage image = render(EXAMPLE_DATA, c.resolution, c.fineMode);
        EXPECT_EQ(image.width, c.layout.width);
        EXPECT_EQ(long(image.bytes.size()), c.layout.fileSize);
        EXPECT_EQ(image.row(0)[0], c.firstByte);
    }
}

/*---- The image ----*/

TEST_F(Ean128, StandardImageHasTheBarsOverTheLegend)
{
    const BmpImage image = render(EXAMPLE_DATA, 300, 0);
    EXPECT_EQ(image.height, 90);
    EXPECT_EQ(image.dataOffset, 62u);
    EXPECT_EQ(image.imageSize, 3600u);
    EXPECT_EQ(image.colour(0, 0), 0x000000u);    // the start character's first bar
    EXPECT_EQ(image.colour(299, 0), 0xFFFFFFu);  // the white margin on the right

    const std::string bars = std::string(EXAMPLE_MODULES) + std::string(12, '0');
    for (int y = 0; y < 65; ++y)
        ASSERT_EQ(image.pixels(y), bars) << "row " << y;

    // The legend under the bars, the right way up; the three rows at the
    // bottom white.
    EXPECT_TRUE(legendAsModelled(image, EXAMPLE_DATA, layouts::STANDARD));
    for (int y = 87; y < 90; ++y)
        EXPECT_EQ(image.pixels(y), std::string(300, '0'));
    // Padding bits beyond the 300th pixel are white in every row.
    for (int y = 0; y < 90; ++y)
        ASSERT_TRUE((image.row(y)[37] & 0x0F) == 0x0F && image.row(y)[38] == 0xFF && image.row(y)[39] == 0xFF) << y;
}

TEST_F(Ean128, FineImageWidensEveryModuleToFourPixels)
{
    const BmpImage plain = render(EXAMPLE_DATA, 600, 2, "fine.bmp");
    const BmpImage reduced = render(EXAMPLE_DATA, 600, 1, "reduced.bmp");
    // The tests' bar-pixel model: four pixels a module, with reduction the
    // last pixel of every bar white.
    EXPECT_EQ(plain.pixels(0), barPixels(EXAMPLE_MODULES, layouts::FINE));
    EXPECT_EQ(plain.pixels(64), barPixels(EXAMPLE_MODULES, layouts::FINE));
    const std::string trimmed = reduced.pixels(0);
    EXPECT_EQ(trimmed, barPixels(EXAMPLE_MODULES, layouts::FINE_REDUCED));
    EXPECT_EQ(trimmed.substr(1144, 8), "11111110");  // termination bar 1144..1150

    // The legend is never reduced: it is the same in both fine images.
    EXPECT_TRUE(legendAsModelled(plain, EXAMPLE_DATA, layouts::FINE));
    EXPECT_TRUE(legendAsModelled(reduced, EXAMPLE_DATA, layouts::FINE_REDUCED));
    for (int y = 65; y < 90; ++y)
        ASSERT_EQ(plain.pixels(y), reduced.pixels(y)) << y;
    for (int y = 0; y < 90; ++y)
        ASSERT_EQ(plain.row(y)[150] & plain.row(y)[151], 0xFF) << y;  // padding white
}

TEST_F(Ean128, ExistingFileIsReplaced)
{
    const std::string path = scratch.path("old.bmp");
    writeFile(path, std::string(20000, 'x'));
    EXPECT_EQ(ean128(10, EXAMPLE_DATA, path.c_str(), 300, 0), RESULT_OK);
    EXPECT_EQ(long(readFile(path).size()), layouts::STANDARD.fileSize);
}

/*---- Calls are independent ----*/

TEST_F(Ean128, NoCallDependsOnAnEarlierOne)
{
    // One library instance makes a fine image, then a failing call with other
    // data, then a standard image; each must equal the same call in a freshly
    // loaded library.
    struct Call { const char *data; int32_t resolution, fineMode; };
    const Call fine = {EXAMPLE_DATA, 600, 1};
    const Call standard = {"01923547700819915396580918394226937526525", 300, 0};

    auto run = [&](Ean128Function fn, const Call &c, const std::string &name) {
        EXPECT_EQ(fn(10, c.data, scratch.path(name).c_str(), c.resolution, c.fineMode), RESULT_OK);
        return readFile(scratch.path(name));
    };

    const Ean128Function used = freshEan128(scratch.dir());
    ASSERT_NE(used, nullptr);
    const auto fineAfterNothing = run(used, fine, "a1.bmp");
    std::string other = ZEROS;
    other[3] = 'Z';
    EXPECT_EQ(used(10, other.c_str(), scratch.path("no.bmp").c_str(), 600, 1), RESULT_BAD_DATA);
    EXPECT_EQ(used(10, ZEROS.c_str(), scratch.path("no.bmp").c_str(), 700, 1), RESULT_BAD_ARGUMENT);
    const auto standardAfterFine = run(used, standard, "a2.bmp");
    const auto fineAgain = run(used, fine, "a3.bmp");

    const Ean128Function fresh = freshEan128(scratch.dir());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(standardAfterFine, run(fresh, standard, "b1.bmp"));
    EXPECT_EQ(fineAgain, fineAfterNothing);
}

/*---- Calls from several threads at once ----*/

TEST_F(Ean128, CallsFromManyThreadsAtOnceWriteWhatOneThreadWrites)
{
    // Every layout, other data in neighbouring calls and every fifth call
    // invalid; each call's result and file must be those of the same call
    // made alone.
    struct Call { const char *data; int32_t resolution, fineMode, code; };
    const std::string letter = ZEROS.substr(0, 20) + "P" + ZEROS.substr(21);
    const Call calls[] = {
        {EXAMPLE_DATA, 300, 0, RESULT_OK},
        {"01923547700819915396580918394226937526525", 600, 1, RESULT_OK},
        {"01442685046397786028126769401510790989673", 600, 2, RESULT_OK},
        {"28832162431568943564049676717739052833198", 400, 0, RESULT_OK},
        {letter.c_str(), 600, 1, RESULT_BAD_DATA},
        {"06429113846068641011132033255130651734873", 600, 2, RESULT_OK},
        {ZEROS.c_str(), 600, 1, RESULT_OK},
        {"31415926535897932384626433832795028841971", 300, 0, RESULT_OK},
        {"27182818284590452353602874713526624977572", 1200, 0, RESULT_OK},
        {EXAMPLE_DATA, 500, 0, RESULT_BAD_ARGUMENT},
    };
    const int count = int(sizeof calls / sizeof calls[0]);
    std::vector<std::vector<uint8_t>> alone;
    for (int c = 0; c < count; ++c) {
        const std::string path = scratch.path("alone-" + std::to_string(c) + ".bmp");
        ASSERT_EQ(ean128(10, calls[c].data, path.c_str(), calls[c].resolution, calls[c].fineMode), calls[c].code);
        alone.push_back(calls[c].code == RESULT_OK ? readFile(path) : std::vector<uint8_t>());
    }
    for (const int threads : {2, 8, 32}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        constexpr int CALLS_PER_THREAD = 30;
        std::vector<int> wrong(size_t(threads), 0);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                for (int k = 0; k < CALLS_PER_THREAD; ++k) {
                    const int c = (3 * t + k) % count;
                    const std::string path = scratch.path("t" + std::to_string(threads) + "-" + std::to_string(t) + "-" +
                                                          std::to_string(k) + ".bmp");
                    const int32_t code = ean128(10, calls[c].data, path.c_str(), calls[c].resolution, calls[c].fineMode);
                    const bool written = fileExists(path);
                    if (code != calls[c].code || written != (code == RESULT_OK) || (written && readFile(path) != alone[size_t(c)]))
                        ++wrong[size_t(t)];
                }
            });
        for (std::thread &w : workers)
            w.join();
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ(wrong[size_t(t)], 0) << "thread " << t << " of " << CALLS_PER_THREAD << " calls";
    }
}
