// SPDX-License-Identifier: MIT
// How resolution and fineMode choose one of the image layouts.
#pragma once

#include "raster/image_layout.h"

#include <cstdint>

// resolution 300, 400, 1200 (any fineMode) and 600 with fineMode 0 give the
// standard layout; 600 with fineMode 1 the fine layout with bar reduction,
// 600 with any other fineMode the fine layout without. Returns false, leaving
// layout untouched, for any other resolution.
bool chooseLayout(int32_t resolution, int32_t fineMode, ImageLayout &layout);
