// SPDX-License-Identifier: MIT
// quvin: renders GS1-128 bar codes to BMP files through the shared library's
// EAN128, one from the command line or one per line of a list.
//
//   quvin DATA OUTPUT.bmp [--resolution N] [--fine-mode N] [--mkdir] [--quiet]
//   quvin --batch LIST [--jobs N] [--resolution N] [--fine-mode N] [--mkdir] [--quiet]
//
// Exit status: 0 every file written (and nothing printed for a single
// label), 1 a label failed (one line on stderr for each, saying what was
// wrong with the data or the file, with the result code and its meaning),
// 2 usage error or a list that cannot be read, 128 + the signal after an
// interruption (SIGINT, SIGTERM, SIGHUP; Ctrl-C on Windows).
//
// A label writes only where a plain writer may, and never replaces its file
// before it is complete (cli/write_posix.cpp says which path gets what).
//
// The library reports only a result code; the details printed with it (the
// length of the data, the pair that is not valid, the system's reason for a
// file error) are worked out here from the arguments and from errno
// (GetLastError() on Windows), which the library leaves as the failing
// system call set it.
#include "batch.h"
#include "label.h"
#include "messages.h"
#include "options.h"
#include "system.h"

#include <cstdio>
#include <string>

namespace {

int runSingle(const Options &o)
{
    if (!o.quiet) {
        std::fputs(optionNotes(o.resolution, o.fineMode).c_str(), stderr);
        if (namesAnotherFormat(o.path))
            message("note: %s gets a BMP image whatever its name says", escaped(o.path).c_str());
    }
    if (!acceptedResolution(o.resolution)) {
        message("%s", resolutionRefusal(o.resolution).c_str());
        return 1;
    }
    const int32_t refused = argumentCode(o.data, o.resolution);
    if (refused != 0) {
        std::fprintf(stderr, "%s\n", failureLine("quvin", "write", o.path, refused, o.data, sys::Written()).c_str());
        return 1;
    }
    const std::string path = o.path;
    const std::string folder = sys::folderOf(path);
    if (o.makeFolders && !sys::makeFolders(folder, true)) {
        message("cannot create the folder %s for %s: %s", escaped(folder).c_str(), escaped(path).c_str(),
                sys::reason(sys::lastError()).c_str());
        return 1;
    }
    const LabelRequest request = {o.data, path, true, o.resolution, o.fineMode};
    const sys::Written written = writeLabel(request);
    const int signal = sys::interruption();
    if (written.code == 0 && written.stage == sys::Stage::LIBRARY)
        return signal != 0 ? 128 + signal : 0;
    std::string line = failureLine("quvin", written.code == 201 ? "create" : "write", path, written.code, o.data,
                                   written);
    if (written.code == 201 && sys::isMissing(written.error) && !sys::folderExists(folder, true))
        line += " (the folder " + escaped(folder) + " does not exist; --mkdir creates it)";
    std::fprintf(stderr, "%s\n", line.c_str());
    return signal != 0 ? 128 + signal : 1;
}

}  // namespace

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
    if (options.list == nullptr)
        return runSingle(options);
    if (!acceptedResolution(options.resolution)) {
        message("%s", resolutionRefusal(options.resolution).c_str());
        return 1;
    }
    return runBatch(options);
}
