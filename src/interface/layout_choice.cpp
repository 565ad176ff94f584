// SPDX-License-Identifier: MIT
#include "interface/layout_choice.h"

bool chooseLayout(int32_t resolution, int32_t fineMode, ImageLayout &layout)
{
    switch (resolution) {
    case 300:
    case 400:
    case 1200:
        layout = STANDARD_LAYOUT;
        return true;
    case 600:
        layout = fineMode == 0 ? STANDARD_LAYOUT : fineMode == 1 ? FINE_REDUCED_LAYOUT : FINE_LAYOUT;
        return true;
    default:
        return false;
    }
}
