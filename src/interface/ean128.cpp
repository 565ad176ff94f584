// SPDX-License-Identifier: MIT
// The exported entry point: argument checks, layout choice and the order of
// the work, from the data to the file.
//
// The token buffer, legend text, legend canvas, header and file image live
// here, at library level, for as long as the library is loaded; every call
// writes each part of them it later reads, so no call sees what an earlier
// one left. The modules and the bar row belong to the call. Nothing here
// allocates, and nothing touches the file system before writeBitmap.
#include "interface/ean128.h"

#include "interface/layout_choice.h"

#include "quvin.h"

#include "raster/bar_row.h"
#include "raster/legend.h"
#include "symbol/check_characters.h"
#include "symbol/module_expansion.h"
#include "symbol/token_buffer.h"

namespace {

constexpr int32_t LAYOUT_CODE = 10;

TokenBuffer tokenBuffer = INITIAL_TOKEN_BUFFER;
LegendText legendText = {};
LegendCanvas legendCanvas;
BitmapHeader bitmapHeader;
BitmapFile bitmapFile;

// Whether data is exactly DATA_LENGTH characters long; reads at most
// DATA_LENGTH + 1 bytes, so a longer or unterminated string is not read on.
bool hasDataLength(const char *data)
{
    int n = 0;
    while (n <= DATA_LENGTH && data[n] != '\0')
        ++n;
    return n == DATA_LENGTH;
}

}  // namespace

int32_t composeBitmap(int32_t layoutCode, const char *data, const char *path, int32_t resolution,
                      int32_t fineMode, ImageLayout &layout, const BitmapFile *&file)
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
    copyData(tokenBuffer, data);
    computeDataCheckDigit(tokenBuffer);
    if (!computeSymbolCheck(tokenBuffer))
        return RESULT_BAD_DATA;

    /*---- Drawing: cannot fail ----*/
    ModuleString modules;
    expandModules(tokenBuffer, modules);
    BarRow barRow;
    drawBarRow(modules, chosen, barRow);
    drawLegend(tokenBuffer, chosen, legendText, legendCanvas);
    fillBitmapHeader(chosen, bitmapHeader);
    assembleBitmap(chosen, bitmapHeader, legendCanvas, barRow, bitmapFile);

    layout = chosen;
    file = &bitmapFile;
    return RESULT_OK;
}

extern "C" QUVIN_API int32_t QUVIN_CALL EAN128(int32_t layoutCode, const char *data,
                                               const char *path, int32_t resolution,
                                               int32_t fineMode) noexcept
{
    ImageLayout layout;
    const BitmapFile *file = nullptr;
    const int32_t result = composeBitmap(layoutCode, data, path, resolution, fineMode, layout, file);
    if (result != RESULT_OK)
        return result;

    /*---- Writing: 201 to 204 ----*/
    return writeBitmap(path, layout, *file);
}
