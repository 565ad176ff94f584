// SPDX-License-Identifier: MIT
// The entry point's work before the file, as its own step, so that it can
// be run and measured without touching the file system.
#pragma once

#include "interface/bitmap_file.h"
#include "raster/image_layout.h"

#include <cstdint>

// Everything EAN128 does up to the file: the argument checks in their order,
// the symbol, the bar row, the legend and the header, assembled into the
// caller's file image. Returns 0 with `layout` set and the first
// fileSize(layout) bytes of `file` the image, or 101, 102 or 110 with
// neither set.
// `path` is only checked for null.
int32_t composeBitmap(int32_t layoutCode, const char *data, const char *path, int32_t resolution,
                      int32_t fineMode, ImageLayout &layout, BitmapFile &file);
