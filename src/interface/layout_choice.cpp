// SPDX-License-Identifier: MIT
#include "interface/layout_choice.h"

#include "quvin.h"

namespace {

constexpr int32_t ACCEPTED_RESOLUTIONS[] = QUVIN_RESOLUTIONS;
static_assert(sizeof ACCEPTED_RESOLUTIONS / sizeof ACCEPTED_RESOLUTIONS[0] == QUVIN_RESOLUTION_COUNT, "");

// Being constexpr, the same search serves the compile-time check below and the run-time call in
// chooseLayout.
constexpr bool accepted(int32_t resolution)
{
    for (const int32_t r : ACCEPTED_RESOLUTIONS)
        if (r == resolution)
            return true;
    return false;
}
// Without it in the list, chooseLayout would refuse that resolution before reaching its fine
// branch.
static_assert(accepted(QUVIN_FINE_RESOLUTION), "the fine resolution is one of the accepted ones");

}  // namespace

bool chooseLayout(int32_t resolution, int32_t fineMode, ImageLayout &layout)
{
    if (!accepted(resolution))
        return false;
    // The resolution decides first: 1200 with fineMode 1 stops here, while 600 with fineMode 2
    // goes on to FINE_LAYOUT.
    if (resolution != QUVIN_FINE_RESOLUTION || fineMode == 0)
        layout = STANDARD_LAYOUT;
    else
        layout = fineMode == 1 ? FINE_REDUCED_LAYOUT : FINE_LAYOUT;
    return true;
}
