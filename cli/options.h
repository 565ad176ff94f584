// SPDX-License-Identifier: MIT
// The command's arguments: the options, their values and the usage text.
#pragma once

#include <cstdint>

struct Options {
    const char *data = nullptr;
    const char *path = nullptr;
    const char *list = nullptr;  // --batch
    int32_t resolution = 300;
    int32_t fineMode = 0;
    int32_t jobs = 1;            // --jobs; 0 one per processor
    bool jobsGiven = false;
    bool quiet = false;          // --quiet
    bool makeFolders = false;    // --mkdir
};

// RUN: `options` is filled; EXIT_OK and EXIT_FAILED: --help or --version was
// printed, or could not be; USAGE_ERROR: the reason and the usage lines were
// printed.
enum class Parsed { RUN, EXIT_OK, EXIT_FAILED, USAGE_ERROR };

Parsed parseArguments(int argc, char **argv, Options &options);
