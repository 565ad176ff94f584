// SPDX-License-Identifier: MIT
// The exported entry point: argument checks, layout choice and the order of
// the work, from the data to the file.
//
// Everything a call works on is its own, on the calling thread's stack: the
// token buffer, the drawing buffers and the file image. The library keeps no
// state between calls and none that two threads could share, so calls from
// any number of threads at once are as independent as calls one after
// another. Nothing here allocates, and nothing touches the file system
// before writeBitmap.
#include "interface/ean128.h"

#include "interface/layout_choice.h"

#include "quvin.h"

#include "symbol/check_characters.h"
#include "symbol/token_buffer.h"

#include <cstring>

namespace {

constexpr int32_t LAYOUT_CODE = 10;

// Whether data is exactly DATA_LENGTH characters long. memchr stops at the
// first NUL and reads DATA_LENGTH + 1 bytes at most, so a longer or
// unterminated string is not read on.
bool hasDataLength(const char *data)
{
    return std::memchr(data, '\0', DATA_LENGTH + 1) == data + DATA_LENGTH;
}

}  // namespace

int32_t composeBitmap(int32_t layoutCode, const char *data, const char *path, int32_t resolution,
                      int32_t fineMode, ImageLayout &layout, BitmapFile &file)
{
    /*---- Arguments: 101, 102 ----*/
    if (layoutCode != LAYOUT_CODE)
        return RESULT_BAD_LAYOUT;
    if (data == nullptr || path == nullptr || !hasDataLength(data))
        return RESULT_BAD_ARGUMENT;
    ImageLayout chosen;
    if (!chooseLayout(resolution, fineMode, chosen))
        return RESULT_BAD_ARGUMENT;

    /*---- Encoding: 110 ----*/
    TokenBuffer tokenBuffer = INITIAL_TOKEN_BUFFER;
    if (!copyData(tokenBuffer, data))
        return RESULT_BAD_DATA;
    computeDataCheckDigit(tokenBuffer);
    SymbolValues values;
    computeSymbolCheck(tokenBuffer, values);

    /*---- Drawing: cannot fail ----*/
    assembleBitmap(chosen, tokenBuffer, values, file);

    layout = chosen;
    return RESULT_OK;
}

extern "C" QUVIN_API int32_t QUVIN_CALL EAN128(int32_t layoutCode, const char *data,
                                               const char *path, int32_t resolution,
                                               int32_t fineMode) noexcept
{
    ImageLayout layout;
    BitmapFile file;
    const int32_t result = composeBitmap(layoutCode, data, path, resolution, fineMode, layout, file);
    if (result != RESULT_OK)
        return result;

    /*---- Writing: 201 to 204 ----*/
    return writeBitmap(path, layout, file);
}
