// SPDX-License-Identifier: MIT
/* render_label: writes one GS1-128 label image through quvin, linked at
 * build time (CMake: quvin::quvin; pkg-config: quvin).
 *
 *   render_label OUTPUT.bmp [DATA]
 *
 * DATA is the 41 data characters; without it the program renders a sample.
 * Exits 0 when the file is written, 1 with the result code otherwise. */
#include <quvin.h>

#include <stdio.h>

int main(int argc, char **argv)
{
    const char *data = "95990913234012345678901234560112310012500";
    int32_t result;

    if (argc < 2 || argc > 3) {
        fputs("usage: render_label OUTPUT.bmp [DATA]\n", stderr);
        return 2;
    }
    if (argc == 3)
        data = argv[2];

    /* Layout 10, the standard 300-pixel image. */
    result = EAN128(10, data, argv[1], 300, 0);
    if (result != RESULT_OK) {
        fprintf(stderr, "render_label: EAN128 returned %d\n", (int)result);
        return 1;
    }
    return 0;
}
