// The two image layouts and how resolution and fineMode choose one.
#pragma once

#include <cstdint>

struct ImageLayout {
    int32_t width;      // pixels: 300 or 1200
    int32_t stride;     // bytes of each row in the file: 40 or 152
    bool fine;          // four pixels per module and per glyph column
    bool barReduction;  // rightmost pixel of every bar turned white (fine only)
};

constexpr ImageLayout STANDARD_LAYOUT = {300, 40, false, false};
constexpr ImageLayout FINE_LAYOUT = {1200, 152, true, false};
constexpr ImageLayout FINE_REDUCED_LAYOUT = {1200, 152, true, true};

// resolution 300, 400, 1200 (any fineMode) and 600 with fineMode 0 give the
// standard layout; 600 with fineMode 1 the fine layout with bar reduction,
// 600 with any other fineMode the fine layout without. Returns false, leaving
// layout untouched, for any other resolution.
bool chooseLayout(int32_t resolution, int32_t fineMode, ImageLayout &layout);
