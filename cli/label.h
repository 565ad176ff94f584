// SPDX-License-Identifier: MIT
// One label: the library's EAN128 writing a temporary file that replaces
// the path once it is complete.
#pragma once

#include "system.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct LabelRequest {
    const char *data;
    std::string path;
    bool utf8;  // the path is UTF-8 (else the ANSI code page, on Windows)
    int32_t resolution;
    int32_t fineMode;
};

sys::Written writeLabel(const LabelRequest &request);

// The library's code for a label of `size` bytes of which only `written`
// reached the file: 202 within the header, 203 within the 25 legend rows
// stored first, 204 within the bar rows.
int32_t codeForWritten(const char *label, size_t size, size_t written);
