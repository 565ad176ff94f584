// SPDX-License-Identifier: MIT
// The entry point's first step, the argument checks, as a function of its
// own, so that the work before the file can be run and measured without
// touching the file system (checkArguments, then renderBitmap).
#pragma once

#include "raster/image_layout.h"
#include "symbol/token_buffer.h"

#include <cstdint>

// The argument checks of EAN128, in their order: 101 for a layoutCode other
// than QUVIN_LAYOUT_CODE; 102 for a null data or path, data not exactly
// QUVIN_DATA_LENGTH characters long, or a resolution not in
// QUVIN_RESOLUTIONS; 110 for data that are not all digits. Returns 0 with
// `layout` the layout that resolution and fineMode choose and the data
// copied into `tokens` (which must start as INITIAL_TOKEN_BUFFER); on any
// other code `layout` is untouched and the data in `tokens` are undefined.
// `path` is only checked for null.
int32_t checkArguments(int32_t layoutCode, const char *data, const char *path, int32_t resolution,
                       int32_t fineMode, ImageLayout &layout, TokenBuffer &tokens);
