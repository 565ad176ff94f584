#include "raster/bar_row.h"

#include <cstring>

void drawBarRow(const ModuleString &modules, const ImageLayout &layout, BarRow &row)
{
    std::memset(row.bytes, WHITE_BYTE, sizeof row.bytes);
    const char *m = modules.modules;

    if (!layout.fine) {
        for (int k = 0; k < SYMBOL_MODULES; ++k)
            if (m[k] == '1')
                clearPixel(row.bytes, k);
        return;
    }

    // Module 288 is the space after the termination bar: it ends the last
    // bar, so reduction trims that bar too.
    for (int k = 0; k <= SYMBOL_MODULES; ++k) {
        if (m[k] == '1')
            clearNibble(row.bytes, k);
        else if (layout.barReduction && k > 0 && m[k - 1] == '1')
            row.bytes[(k - 1) / 2] |= ((k - 1) % 2 == 0) ? 0x10 : 0x01;  // pixel 4k - 1
    }
}
