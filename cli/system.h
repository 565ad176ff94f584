// SPDX-License-Identifier: MIT
// The operating system as the command sees it: every call that differs
// between POSIX and Windows is behind these few functions, so the rest of the
// command has no platform forks.
//
// Paths are bytes as the user gave them. On Windows they are read as UTF-8
// when they are valid UTF-8 (the arguments always are) and in the ANSI code
// page otherwise, and reach the file system through the wide-character
// calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sys {

// The error of the last failing system call: errno, or GetLastError().
#ifdef _WIN32
using Error = unsigned long;
#else
using Error = int;
#endif
Error lastError();
// The system's words for `error`, "" for none.
std::string reason(Error error);
bool isMissing(Error error);        // no such file or folder

// Prepares the process: descriptors 0 to 2 that are closed opened on
// /dev/null before any other file (POSIX), standard input in binary mode, the arguments as
// UTF-8 (Windows gives them in the ANSI code page otherwise), SIGPIPE and
// SIGXFSZ ignored.
void prepareProcess(int &argc, char **&argv);

// Ctrl-C, SIGINT, SIGTERM, SIGHUP and SIGQUIT (Ctrl-Break and closing the console on
// Windows) only set a flag from now on; interruption() is the signal's
// number, 0 while none came.
void catchInterruptions();
int interruption();

#ifdef _WIN32
// `text` in UTF-16, from UTF-8 when `utf8` is true, else the ANSI code page.
std::wstring wide(const std::string &text, bool utf8);
#else
// Whether descriptor `fd` (0 to 2) was closed when the command started.
bool closedAtStartup(int fd);
void prepareWriting();
#endif

// ---- Reading the list ----
// The list opened for reading ("-" is standard input); -1 and lastError().
int openList(const std::string &path);
// Up to `size` bytes; 0 at the end; -1 on an error, or when interrupted.
long readSome(int fd, void *buffer, size_t size);
void closeList(int fd);
bool isTerminal(int fd);
bool isRegularFile(int fd);
// Back to offset `at` of a regular file (the offset of now, from tell()).
long long tell(int fd);
bool seek(int fd, long long at);

// Keys name a file or folder entry however its path is spelled: two paths
// with one key name one file. FolderKeys keeps what was learnt of the
// folders seen, for a long list: each folder's key and, where one listing
// of it can tell, the names it held when first seen with what each was (a
// name it did not hold names no file yet).
struct Folder {
    struct Entry {
        unsigned char type;  // the listing's type (DT_REG, ...)
        uint64_t inode;
    };
    std::string key;
    uint64_t device = 0;
    bool listed = false;
    std::unordered_map<std::string, Entry> names;
};
using FolderKeys = std::unordered_map<std::string, Folder>;
// The keys of every way `path` can name one file: its folder's key with its
// name, and the file's own key when it exists (a link, a second link).
std::vector<std::string> entryKeys(const std::string &path, FolderKeys &folders);
// The key of the list `path` open as `fd`, to find a line that names the
// list itself; "" for standard input that is no file, and on Windows for
// standard input at all (a list file is found there by its name).
std::string listKey(const std::string &path, int fd);

// ---- Writing a label ----
// The folder part of `path` ("" when the path has none).
std::string folderOf(const std::string &path);
bool folderExists(const std::string &folder);
// Creates `folder` and the folders above it that are missing; false and
// lastError() when one cannot be made.
bool makeFolders(const std::string &folder);
// Creates the one folder `folder`; true when it is a folder now.
bool makeFolder(const std::string &folder);

// Whether `path` names a descriptor the command holds, which writeReplacing
// writes as it is: "-" everywhere, and on POSIX /dev/stdout, /dev/fd/N and
// /proc/self/fd/N too.
bool namesHeldDescriptor(const std::string &path);

enum class Stage { LIBRARY, TEMPORARY, REPLACE };
struct Written {
    int32_t code = 0;  // the library's result code (201 when the temporary could not be made)
    Stage stage = Stage::LIBRARY;
    Error error = 0;   // the system's error after a failure
};
using LabelWriter = int32_t (*)(const char *path, void *context);
// Writes the label that `write(path)` renders (it returns the library's
// result code) to `path` as a plain writer may: a descriptor the command
// holds as it is; a new file, or a regular file with one link whose owner,
// group, mode and attributes a temporary can carry, by a temporary in the
// same folder renamed over the path once complete (removed on any failure,
// the old file kept); anything else (a link, a second hard link, a FIFO, a
// device) in place. The path is opened by the system with its own checks,
// links followed by the system.
Written writeReplacing(const std::string &path, bool utf8, LabelWriter write, void *context);

// ---- Jobs ----
unsigned processors();
// `count` threads running `work`, started with the interruption signals
// blocked so that these reach the thread that reads the list and reports;
// fewer when the system refuses more. Joined by join() or at the latest
// when it goes.
class Jobs {
public:
    Jobs(unsigned count, const std::function<void()> &work);
    ~Jobs() { join(); }
    Jobs(const Jobs &) = delete;
    Jobs &operator=(const Jobs &) = delete;
    size_t started() const { return threads_.size(); }
    // Why no thread could be started.
    const std::string &failure() const { return failure_; }
    void join();
    // Wakes the jobs that wait for a file (POSIX: the wait fails with
    // EINTR), once an interruption came.
    void wake();

private:
    std::vector<std::thread> threads_;
    std::string failure_;
};

}  // namespace sys
