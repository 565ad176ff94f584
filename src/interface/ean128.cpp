// SPDX-License-Identifier: MIT
// The exported entry point: check the arguments, render the file image,
// write it.
//
// Everything a call works on is its own, on the calling thread's stack: the
// token buffer, the drawing buffers and the file image. The library keeps no
// state between calls and none that two threads could share, so calls from
// any number of threads at once are as independent as calls one after
// another. Nothing here allocates, and nothing touches the file system
// before writeBitmap.
#include "interface/ean128.h"

#include "interface/bitmap_file.h"
#include "interface/layout_choice.h"

#include "quvin.h"

#include <cstring>

// The symbol layer states the data and the token value of a non-digit pair
// on its own; they are the public ones.
static_assert(DATA_LENGTH == QUVIN_DATA_LENGTH, "the data the token buffer holds are what EAN128 accepts");
static_assert(TOKEN_INVALID == RESULT_BAD_DATA, "a pair that is no token is the code for data not digits");

namespace {

// Whether data is exactly QUVIN_DATA_LENGTH characters long. memchr stops
// at the first NUL and reads QUVIN_DATA_LENGTH + 1 bytes at most, so a
// longer or unterminated string is not read on.
bool hasDataLength(const char *data)
{
    return std::memchr(data, '\0', QUVIN_DATA_LENGTH + 1) == data + QUVIN_DATA_LENGTH;
}

}  // namespace

int32_t checkArguments(int32_t layoutCode, const char *data, const char *path, int32_t resolution,
                       int32_t fineMode, ImageLayout &layout, TokenBuffer &tokens)
{
    if (layoutCode != QUVIN_LAYOUT_CODE)
        return RESULT_BAD_LAYOUT;
    if (data == nullptr || path == nullptr || !hasDataLength(data))
        return RESULT_BAD_ARGUMENT;
    ImageLayout chosen;
    if (!chooseLayout(resolution, fineMode, chosen))
        return RESULT_BAD_ARGUMENT;
    if (!copyData(tokens, data))
        return RESULT_BAD_DATA;
    layout = chosen;
    return RESULT_OK;
}

extern "C" QUVIN_API int32_t QUVIN_CALL EAN128(int32_t layoutCode, const char *data,
                                               const char *path, int32_t resolution,
                                               int32_t fineMode) noexcept
{
    ImageLayout layout;
    TokenBuffer tokens = INITIAL_TOKEN_BUFFER;
    const int32_t checked = checkArguments(layoutCode, data, path, resolution, fineMode, layout, tokens);
    if (checked != RESULT_OK)
        return checked;  // 101, 102, 110

    BitmapFile file;
    renderBitmap(layout, tokens, file);  // cannot fail

    return writeBitmap(path, layout, file);  // 0, 201 to 204
}
