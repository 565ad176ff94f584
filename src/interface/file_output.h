// SPDX-License-Identifier: MIT
// Putting a whole, already assembled file onto the file system: create or
// truncate, write every byte, close, and say how far it got.
#pragma once

#include <cstdint>

struct FileOutput {
    bool opened;   // the file was created or truncated
    long written;  // bytes the file received, counted from the start
    bool closed;   // closing it reported no error
};

// Writes `size` bytes to `path` in untranslated byte mode, with as few
// system calls as the platform allows (one open, one write, one close when
// nothing goes wrong). When a step fails, errno (GetLastError() on Windows)
// is left holding the error of the system call that failed. On POSIX
// systems a SIGPIPE or SIGXFSZ raised by the write is consumed rather than
// delivered, so the write fails like any other; the thread's signal mask
// and the process's dispositions are as they were.
FileOutput writeWholeFile(const char *path, const uint8_t *bytes, long size);
