// SPDX-License-Identifier: MIT
#include "interface/file_output.h"

#ifdef _WIN32

#include <cstdio>
#include <windows.h>

// The C library's streams, opened "wb" so that no byte is translated, and
// unbuffered so that the one fwrite is the write to the system: its count is
// what the file received, and nothing is left for fclose to flush and fail
// on unseen.
//
// GetLastError() is left holding the error of the system call that failed
// (CreateFile inside fopen, WriteFile inside fwrite, CloseHandle inside
// fclose): the value is taken right after the failing call and set again
// after fclose, whose own calls may change it.
FileOutput writeWholeFile(const char *path, const uint8_t *bytes, long size)
{
    std::FILE *out = std::fopen(path, "wb");
    if (out == nullptr)
        return {false, 0, false};
    std::setvbuf(out, nullptr, _IONBF, 0);
    const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(size), out);
    const DWORD writeError = written < static_cast<size_t>(size) ? GetLastError() : 0;
    const bool closed = std::fclose(out) == 0;
    if (writeError != 0)
        SetLastError(writeError);
    return {true, static_cast<long>(written), closed};
}

#else

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

/*---- Signals raised by the write ----*/

// A write past the file-size limit raises SIGXFSZ, and a write to a pipe or
// FIFO without a reader raises SIGPIPE; at their default disposition either
// ends the process. The host owns the dispositions, so they are left alone:
// the two signals are blocked in the calling thread for the duration of the
// write, one that the write raised is taken off the thread's pending set, and
// the thread's mask is put back. The write then fails with EFBIG or EPIPE
// like any other refused write.
//
// The kernel sends both signals to the writing thread itself, and a signal
// of a kind that is already pending merges with it. So:
// - A signal of either kind that is pending before the write (possible only
//   if the host blocks it itself) is left pending, and one the write raises
//   is then left too: the two cannot be told apart.
// - Otherwise a pending signal after a failed write is the write's own and is
//   taken with sigtimedwait and a zero timeout.
// A successful call costs the two mask changes; sigpending is asked only when
// the host already blocks one of the signals, and only a failed write looks
// at what is pending afterwards.

namespace {

struct WriteSignals {
    sigset_t savedMask;   // the thread's mask before the write
    sigset_t pendingBefore;
};

void blockWriteSignals(WriteSignals &s)
{
    sigset_t both;
    sigemptyset(&both);
    sigaddset(&both, SIGPIPE);
    sigaddset(&both, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &both, &s.savedMask);
    sigemptyset(&s.pendingBefore);
    if (sigismember(&s.savedMask, SIGPIPE) == 1 || sigismember(&s.savedMask, SIGXFSZ) == 1)
        sigpending(&s.pendingBefore);
}

// Takes `signal` off the pending set if it is pending now and was not before.
void consumeRaised(const WriteSignals &s, const sigset_t &pendingNow, int signal)
{
    if (sigismember(&pendingNow, signal) != 1 || sigismember(&s.pendingBefore, signal) == 1)
        return;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    const timespec zero = {0, 0};
    while (sigtimedwait(&one, nullptr, &zero) < 0 && errno == EINTR) {
    }
}

// After a failed write: consumes what the write raised, then restores the mask.
void restoreAfterFailure(const WriteSignals &s)
{
    sigset_t pendingNow;
    if (sigpending(&pendingNow) == 0) {
        consumeRaised(s, pendingNow, SIGPIPE);
        consumeRaised(s, pendingNow, SIGXFSZ);
    }
    pthread_sigmask(SIG_SETMASK, &s.savedMask, nullptr);
}

}  // namespace

/*---- The file ----*/

// The system calls themselves: a stream would add a heap-allocated FILE and
// its bookkeeping to every call for no gain, since the file goes out in one
// write. A short write is continued until the system refuses a byte (a full
// disk or a file-size limit), so `written` is exactly what reached the file.
//
// errno is left holding the error of the call that failed (open, the write
// that refused a byte, or close when it alone failed); the signal
// bookkeeping and the close after a failed write do not change it.
FileOutput writeWholeFile(const char *path, const uint8_t *bytes, long size)
{
    // An open interrupted by a signal is not retried: a FIFO without a
    // reader blocks here, and a host's alarm whose handler was installed
    // without SA_RESTART is how it ends that wait (201, errno EINTR). With
    // SA_RESTART the system restarts the open itself.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return {false, 0, false};

    WriteSignals signals;
    blockWriteSignals(signals);
    long written = 0;
    int writeError = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, static_cast<size_t>(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            writeError = errno;
        if (n <= 0)
            break;
        written += n;
    }
    if (written < size)
        restoreAfterFailure(signals);
    else
        pthread_sigmask(SIG_SETMASK, &signals.savedMask, nullptr);

    // After close reports an error the descriptor is gone all the same, so
    // it is not retried.
    const bool closed = ::close(fd) == 0;
    if (writeError != 0)
        errno = writeError;
    return {true, written, closed};
}

#endif
