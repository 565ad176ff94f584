#include "interface/file_output.h"

#ifdef _WIN32

#include <cstdio>

// The C library's streams, opened "wb" so that no byte is translated, and
// unbuffered so that the one fwrite is the write to the system: its count is
// what the file received, and nothing is left for fclose to flush and fail
// on unseen.
FileOutput writeWholeFile(const char *path, const uint8_t *bytes, long size)
{
    std::FILE *out = std::fopen(path, "wb");
    if (out == nullptr)
        return {false, 0, false};
    std::setvbuf(out, nullptr, _IONBF, 0);
    const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(size), out);
    const bool closed = std::fclose(out) == 0;
    return {true, static_cast<long>(written), closed};
}

#else

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// The system calls themselves: a stream would add a heap-allocated FILE and
// its bookkeeping to every call for no gain, since the file goes out in one
// write. A short write is continued until the system refuses a byte (a full
// disk or a file-size limit), so `written` is exactly what reached the file.
FileOutput writeWholeFile(const char *path, const uint8_t *bytes, long size)
{
    int fd;
    do
        fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return {false, 0, false};

    long written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, static_cast<size_t>(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // After close reports an error the descriptor is gone all the same, so
    // it is not retried.
    const bool closed = ::close(fd) == 0;
    return {true, written, closed};
}

#endif
