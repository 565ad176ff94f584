// SPDX-License-Identifier: MIT
// Fuzz target for EAN128: fuzzer-chosen arguments and data bytes, and the
// invariants every call must keep, checked after each one.
//
// Input: byte 0 selects how the integer arguments are made, the bytes after
// it supply raw 32-bit values where byte 0 asks for them, and the rest are
// the data characters (any bytes, any length; a NUL-terminated copy is
// passed, so an embedded NUL shortens the string).
//   bit 7   layoutCode: a raw value (else 10)
//   bit 6   resolution: a raw value (else 300, 400, 600 or 1200 by bits 0-1)
//   bit 5   fineMode:   a raw value (else 0 to 3 by bits 2-3)
//   bit 4   path: the scratch directory itself, which cannot be opened as a file
//
// Data of 41 characters that are not all digits are refused with 110. On
// success the file must have the layout's size, and its
// bars must read back, through the tests' own decoder, as "91", the data and
// the check digit worked out here.
//
// Built with QUVIN_FUZZ_PLANTED_FAULT, the target spoils the bars it reads
// back in the fine layout with bar reduction, as a fault in the library's
// drawing would; .ci/steps/31-fuzz-self-check.sh uses that build to show
// that the fuzz step fails and keeps the input.
#include "support/bmp_reader.h"
#include "support/layouts.h"
#include "support/symbol_decoder.h"

#include "quvin.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Reader {
    const uint8_t *at;
    size_t left;
    int32_t raw32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4 && left > 0; ++i, ++at, --left)
            v |= uint32_t(*at) << (8 * i);
        return int32_t(v);
    }
};

[[noreturn]] void broken(const char *what, int32_t result, const std::string &detail = "")
{
    std::fprintf(stderr, "invariant broken: %s (result %d)\n", what, int(result));
    if (!detail.empty())
        std::fprintf(stderr, "  %s\n", detail.c_str());
    std::abort();
}

std::string scratchDir;

void removeScratchDir()
{
    ::unlink((scratchDir + "/out.bmp").c_str());
    ::rmdir(scratchDir.c_str());
}

// The file every call writes, in a directory of its own that is removed
// when the process exits.
const std::string &outputPath()
{
    static const std::string path = [] {
        struct stat st;
        const char *tmp = std::getenv("TMPDIR");
        std::string dir = ::stat("/dev/shm", &st) == 0 ? "/dev/shm" : (tmp != nullptr && *tmp ? tmp : "/tmp");
        std::string pattern = dir + "/quvin-fuzz-XXXXXX";
        if (::mkdtemp(&pattern[0]) == nullptr)
            broken("cannot make a scratch directory", 0);
        scratchDir = pattern;
        std::atexit(removeScratchDir);
        return pattern + "/out.bmp";
    }();
    return path;
}

bool isResultCode(int32_t r)
{
    switch (r) {
    case RESULT_OK: case RESULT_BAD_LAYOUT: case RESULT_BAD_ARGUMENT: case RESULT_BAD_DATA:
    case RESULT_OPEN_FAILED: case RESULT_HEADER_WRITE_FAILED: case RESULT_LEGEND_WRITE_FAILED:
    case RESULT_BAR_WRITE_FAILED:
        return true;
    default:
        return false;
    }
}

// The file's bytes, or false when there is no file.
bool readWhole(const std::string &path, std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    bytes.clear();
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.append(chunk, n);
    std::fclose(f);
    return true;
}

// One call from a clean slate: the result, and the file it left ("" and
// false when none).
int32_t callOnce(int32_t layoutCode, const char *data, int32_t resolution, int32_t fineMode,
                 bool toDirectory, std::string &file, bool &exists)
{
    const std::string &path = outputPath();
    ::unlink(path.c_str());
    const std::string target = toDirectory ? path.substr(0, path.rfind('/')) : path;
    const int32_t result = EAN128(layoutCode, data, target.c_str(), resolution, fineMode);
    exists = readWhole(path, file);
    return result;
}

// The bars of a written file must carry "91", the 41 data digits and their
// check digit.
void checkBars(const std::string &file, int pixelsPerModule, bool barReduction, const std::string &data)
{
    BmpImage image;
    if (!image.parse(std::vector<uint8_t>(file.begin(), file.end())) || image.width != 300 * pixelsPerModule)
        broken("a written file that is no 1-bit BMP of the layout's width", RESULT_OK);
#ifdef QUVIN_FUZZ_PLANTED_FAULT
    // The planted fault: module 41 (the lower half of byte 20) of every bar
    // row turned over.
    if (barReduction)
        for (int y = 0; y < 65; ++y)
            image.bytes[image.dataOffset + size_t(image.height - 1 - y) * size_t(image.stride) + 20] ^= 0x0F;
#endif
    const DecodedSymbol symbol = decodeBars(image, pixelsPerModule, barReduction);
    if (!symbol.ok())
        broken("the bars do not read as a GS1-128 symbol", RESULT_OK, symbol.error);
    const std::string expected = gs1ElementString(data);
    if (symbol.elementString != expected)
        broken("the bars carry another element string", RESULT_OK,
               "read " + symbol.elementString + ", expected " + expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size == 0)
        return 0;
    Reader in{bytes + 1, size - 1};
    const uint8_t select = bytes[0];
    static const int32_t RESOLUTIONS[] = {300, 400, 600, 1200};
    const int32_t layoutCode = (select & 0x80) ? in.raw32() : 10;
    const int32_t resolution = (select & 0x40) ? in.raw32() : RESOLUTIONS[select & 3];
    const int32_t fineMode = (select & 0x20) ? in.raw32() : int32_t((select >> 2) & 3);
    const bool toDirectory = (select & 0x10) != 0;
    const std::string data(reinterpret_cast<const char *>(in.at), in.left);  // NUL-terminated by c_str()

    std::string first, second;
    bool firstExists = false, secondExists = false;
    const int32_t result = callOnce(layoutCode, data.c_str(), resolution, fineMode, toDirectory, first, firstExists);

    if (!isResultCode(result))
        broken("not a result code", result);

    // Argument errors come first and are fully predictable.
    const size_t length = std::strlen(data.c_str());
    const bool validResolution = resolution == 300 || resolution == 400 || resolution == 600 || resolution == 1200;
    if (layoutCode != 10 && result != RESULT_BAD_LAYOUT)
        broken("layoutCode other than 10 not refused with 101", result);
    if (layoutCode == 10 && (length != 41 || !validResolution) && result != RESULT_BAD_ARGUMENT)
        broken("bad length or resolution not refused with 102", result);
    bool allDigits = length == 41;
    for (size_t i = 0; allDigits && i < length; ++i)
        allDigits = data[i] >= '0' && data[i] <= '9';
    const int32_t expectedForDigits = toDirectory ? RESULT_OPEN_FAILED : RESULT_OK;
    if (layoutCode == 10 && allDigits && validResolution && result != expectedForDigits)
        broken("digits not written, or a directory opened as a file", result);
    if (layoutCode == 10 && length == 41 && validResolution && !allDigits && result != RESULT_BAD_DATA)
        broken("41 characters that are not all digits not refused with 110", result);
    if (toDirectory && (result == RESULT_OK || result > RESULT_OPEN_FAILED))
        broken("a directory written as a file", result);

    if ((result == RESULT_BAD_LAYOUT || result == RESULT_BAD_ARGUMENT || result == RESULT_BAD_DATA) && firstExists)
        broken("a refused call created a file", result);
    if (result == RESULT_OK) {
        const bool fine = resolution == 600 && fineMode != 0;
        if (!firstExists || long(first.size()) != (fine ? layouts::FINE.fileSize : layouts::STANDARD.fileSize))
            broken("a written file of the wrong size", result);
        if (!allDigits)
            broken("data that are not all digits written", result);
        checkBars(first, fine ? 4 : 1, fine && fineMode == 1, data.substr(0, length));
    }

    // The same input again gives the same result and the same bytes.
    const int32_t again = callOnce(layoutCode, data.c_str(), resolution, fineMode, toDirectory, second, secondExists);
    if (again != result || secondExists != firstExists || second != first)
        broken("the same input gave a different outcome", again);
    return 0;
}
