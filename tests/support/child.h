// SPDX-License-Identifier: MIT
// Child processes for the tests: waiting for one with a deadline, and a
// FIFO whose reader leaves as soon as a child has opened it for writing.
//
// The FIFO is for tests of writes that fail with EPIPE (and raise SIGPIPE)
// before a single byte goes in. Linux only: it watches the writer through
// /proc.
//
// The test holds the FIFO open for reading and writing (so a writer's open
// returns at once) and fills its pipe, so that the writer's first write
// finds no room and waits. Once the writer process holds the FIFO open for
// writing, the test closes its end: the pipe has no reader left, and the
// writer's write, waiting or yet to come, fails having written nothing.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Waits for child `pid` to end, `seconds` at most; then kills it, reaps it
// and fails the test. Returns the raw wait status, or -1 when it was killed
// for taking too long.
inline int waitForChild(pid_t pid, int seconds = 60)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        if (done < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "child " << pid << " still running after " << seconds << " s: killed";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class ReaderLeavingFifo {
public:
    explicit ReaderLeavingFifo(const std::string &path) : path_(path)
    {
        if (::mkfifo(path.c_str(), 0600) != 0) {
            ADD_FAILURE() << "mkfifo " << path << ": " << std::strerror(errno);
            return;
        }
        struct stat st;
        fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
            ADD_FAILURE() << "open " << path << ": " << std::strerror(errno);
            return;
        }
        inode_ = st.st_ino;
        device_ = st.st_dev;
        // The smallest pipe (one page), filled to the last byte.
        ::fcntl(fd_, F_SETPIPE_SZ, 4096);
        static const char block[4096] = {};
        while (::write(fd_, block, sizeof block) > 0) {
        }
    }
    ~ReaderLeavingFifo() { closeReader(); }
    ReaderLeavingFifo(const ReaderLeavingFifo &) = delete;
    ReaderLeavingFifo &operator=(const ReaderLeavingFifo &) = delete;

    const std::string &path() const { return path_; }
    // The test's own end, to be closed in a forked child (it is close-on-exec).
    int fd() const { return fd_; }

    // Waits (10 s at most) until process `pid` holds the FIFO open for
    // writing only, then closes the test's end. Returns whether the writer
    // was seen.
    bool leaveOnceOpenedBy(pid_t pid)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool seen = false;
        while (!(seen = holdsForWriting(pid)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        closeReader();
        return seen;
    }

private:
    void closeReader()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    // Whether one of `pid`'s descriptors is this FIFO, opened write-only.
    bool holdsForWriting(pid_t pid) const
    {
        const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
        DIR *dir = ::opendir(fds.c_str());
        if (dir == nullptr)
            return false;
        bool found = false;
        while (const dirent *entry = ::readdir(dir)) {
            struct stat st;
            if (entry->d_name[0] == '.' || ::stat((fds + "/" + entry->d_name).c_str(), &st) != 0 ||
                st.st_ino != inode_ || st.st_dev != device_)
                continue;
            const std::string info = "/proc/" + std::to_string(pid) + "/fdinfo/" + entry->d_name;
            if (std::FILE *f = std::fopen(info.c_str(), "r")) {
                char line[128];
                unsigned flags = 0;
                while (std::fgets(line, sizeof line, f) != nullptr)
                    if (std::sscanf(line, "flags: %o", &flags) == 1)
                        found = found || (flags & O_ACCMODE) == O_WRONLY;
                std::fclose(f);
            }
        }
        ::closedir(dir);
        return found;
    }

    std::string path_;
    int fd_ = -1;
    ino_t inode_ = 0;
    dev_t device_ = 0;
};
