// SPDX-License-Identifier: MIT
// What a rendered label's own bytes tell the writers: the library's code
// for a label that reached its file only in part.
#pragma once

#include <cstddef>
#include <cstdint>

// The library's code for a label of `size` bytes of which only `written`
// reached the file: 202 within the header, 203 within the 25 legend rows
// stored first, 204 within the bar rows.
int32_t codeForWritten(const char *label, size_t size, size_t written);
