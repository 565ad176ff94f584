// SPDX-License-Identifier: MIT
// The three images a call can write, as the tests state them: plain numbers
// written down here, not taken from the library, so that a test comparing
// the library with them compares two independent statements. One name for
// each, used by every test: "standard", "fine-reduced", "fine".
#pragma once

#include <cstdint>
#include <string>

struct TestLayout {
    const char *name;
    int32_t resolution, fineMode;  // one call that asks for this layout
    int width;                     // pixels; every image is 90 rows high
    int stride;                    // bytes per stored row, a multiple of 4
    long fileSize;                 // 62-byte header and palette, 90 rows
    int pixelsPerModule;
    bool barReduction;             // the last pixel of every bar white
};

namespace layouts {

constexpr TestLayout STANDARD = {"standard", 300, 0, 300, 40, 3662, 1, false};
constexpr TestLayout FINE_REDUCED = {"fine-reduced", 600, 1, 1200, 152, 13742, 4, true};
constexpr TestLayout FINE = {"fine", 600, 2, 1200, 152, 13742, 4, false};
constexpr TestLayout ALL[] = {STANDARD, FINE_REDUCED, FINE};

constexpr int HEIGHT = 90;
constexpr int BAR_ROWS = 65;  // the bars on top; the 25 legend rows below them

}  // namespace layouts

// The top pixel row ('1' black) that `modules` ('1' a bar) should give in
// `layout`: each module widened to the layout's pixels, with bar reduction
// the last pixel of every bar white, then white to the image's width.
inline std::string barPixels(const std::string &modules, const TestLayout &layout)
{
    std::string row;
    for (char m : modules)
        row.append(size_t(layout.pixelsPerModule), m);
    if (layout.barReduction)
        for (size_t p = 0; p < row.size(); ++p)
            if (row[p] == '1' && (p + 1 == row.size() || row[p + 1] == '0'))
                row[p] = '0';
    row.resize(size_t(layout.width), '0');
    return row;
}
