// SPDX-License-Identifier: MIT
// quvin: renders GS1-128 bar codes to BMP files through the shared library's
// EAN128, one from the command line or one per line of a list (the usage
// text in options.cpp says how, and what each exit status means).
//
// A label writes only where a plain writer may, and never replaces its file
// before it is complete (cli/write_posix.cpp says which path gets what).
//
// The library reports only a result code. Arguments it would refuse are
// refused before it is called, in the words of quvin.hpp's check (the
// length of the data, the resolution, the pair that is not valid, by the
// rules quvin.h states); a file error is told with the system's reason,
// from errno (GetLastError() on Windows), which the library leaves as the
// failing system call set it.
#include "batch.h"
#include "messages.h"
#include "options.h"
#include "system.h"

#include "quvin.hpp"

int main(int argc, char **argv)
{
    sys::prepareProcess(argc, argv);
    Options options;
    switch (parseArguments(argc, argv, options)) {
    case Parsed::EXIT_OK: return 0;
    case Parsed::EXIT_FAILED: return 1;
    case Parsed::USAGE_ERROR: return 2;
    case Parsed::RUN: break;
    }
    sys::catchInterruptions();
    // The resolution is one for the whole run.
    try {
        quvin::detail::check_resolution(options.resolution);
    } catch (const quvin::argument_error &e) {
        message("%s", e.what());
        return 1;
    }
    return runLabels(options);
}
