// SPDX-License-Identifier: MIT
// write_label: one GS1-128 label through quvin.hpp, the C++17 binding, linked
// at build time (CMake: quvin::quvin; pkg-config: quvin).
//
//   write_label OUTPUT.bmp [DATA]
//
// DATA is the 41 data digits; without it the program writes a sample. Exits
// 0 when the file is written, 1 with the reason otherwise.
#include <quvin.hpp>

#include <iostream>

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: write_label OUTPUT.bmp [DATA]\n";
        return 2;
    }
    try {
        quvin::ean128(argc == 3 ? argv[2] : "95990913234012345678901234560112310012500", argv[1]);
    } catch (const quvin::error &e) {
        std::cerr << "write_label: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
