// SPDX-License-Identifier: MIT
#include "interface/file_output.h"

#ifdef _WIN32

#include <windows.h>

// The system's own calls: the C run time's write reports a short write as a
// failure and drops the count, so a full disk would show as a failed header
// whatever part the disk filled up in.
//
// The file is created or truncated (CREATE_ALWAYS) and only readers may
// share it while it is written: a viewer that has the label open for
// reading, with write sharing, does not stop the new one, and another writer
// does (ERROR_SHARING_VIOLATION). An existing read-only file is refused, and
// so is a hidden or system one, which CREATE_ALWAYS replaces only when asked
// for with its own attributes: ERROR_ACCESS_DENIED. Bytes go out untranslated.
//
// A WriteFile that takes fewer bytes than it is given, as at a full disk, is
// continued until the system refuses a byte, so `written` is exactly what
// reached the file. GetLastError() is left holding the error of the call that
// failed: CreateFileA's, WriteFile's, or CloseHandle's when it alone failed.
FileOutput writeWholeFile(const char *path, const uint8_t *bytes, long size)
{
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {false, 0, false};

    long written = 0;
    DWORD writeError = 0;
    while (written < size) {
        DWORD n = 0;
        if (!WriteFile(file, bytes + written, static_cast<DWORD>(size - written), &n, nullptr)) {
            writeError = GetLastError();
            break;
        }
        // A write that succeeds with nothing taken would repeat for ever.
        if (n == 0) {
            writeError = ERROR_WRITE_FAULT;
            break;
        }
        written += static_cast<long>(n);
    }

    const bool closed = CloseHandle(file) != 0;
    if (writeError != 0)
        SetLastError(writeError);
    return {true, written, closed};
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
        if (n == 0)
            writeError = EIO;  // nothing taken and no error: the result must still give a reason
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
