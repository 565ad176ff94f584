// SPDX-License-Identifier: MIT
// How resolution and fineMode choose one of the image layouts.
#pragma once

#include "raster/image_layout.h"

#include <cstdint>

// QUVIN_FINE_RESOLUTION (600) with fineMode 0 gives the standard layout,
// with fineMode 1 the fine layout with bar reduction, with any other
// fineMode the fine layout without. The other QUVIN_RESOLUTIONS (300, 400,
// 1200) give the standard layout whatever fineMode is. Returns false,
// leaving layout untouched, for any other resolution.
bool chooseLayout(int32_t resolution, int32_t fineMode, ImageLayout &layout);
