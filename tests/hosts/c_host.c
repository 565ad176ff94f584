// SPDX-License-Identifier: MIT
/* A C host of quvin.so: compiles the public header as C and calls EAN128
 * through it. Exits 0 when the calls return what they should. */
#include "quvin.h"
#include "support/example.h"

#include <stdio.h>

int main(int argc, char **argv)
{
    const char *data = QUVIN_TEST_EXAMPLE_DATA;
    int32_t bad, ok;
    if (argc != 2) {
        fputs("usage: c_host OUTPUT.bmp\n", stderr);
        return 2;
    }
    bad = EAN128(9, data, argv[1], 300, 0);
    ok = EAN128(10, data, argv[1], 300, 0);
    printf("bad layout: %d, example: %d\n", (int)bad, (int)ok);
    return bad == RESULT_BAD_LAYOUT && ok == RESULT_OK ? 0 : 1;
}
