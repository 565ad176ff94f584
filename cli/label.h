// SPDX-License-Identifier: MIT
// One label: the library's EAN128 writing a temporary file that replaces
// the path once it is complete.
#pragma once

#include "system.h"

#include <cstdint>
#include <string>

struct LabelRequest {
    const char *data;
    std::string path;
    int32_t resolution;
    int32_t fineMode;
};

sys::Written writeLabel(const LabelRequest &request);
