// SPDX-License-Identifier: MIT
// What the two writers (write_posix.cpp, write_windows.cpp) share: the
// library's code for a label that reached its file only in part, the name
// of a temporary, and the result of a step that failed.
#pragma once

#include "system.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The library's code for a label of `size` bytes of which only `written`
// reached the file: 202 within the header, 203 within the 25 legend rows
// stored first, 204 within the bar rows.
int32_t codeForWritten(const char *label, size_t size, size_t written);

namespace sys {

// A temporary file's name: ".quvin-", 12 letters and digits nobody can
// guess, drawn once a process, a counter that makes each name of the
// process new, ".tmp".
std::string temporaryName();

// The result of a step that failed with `code`, with the system's error of
// now (lastError()).
Written failed(int32_t code, Stage stage = Stage::LIBRARY);

}  // namespace sys
