// SPDX-License-Identifier: MIT
// Writing a label on POSIX, as a plain writer may.
//
// The library renders the label into a private file of the thread (a pipe),
// so that its verdict and its bytes are known before any file of the user
// is touched. The bytes then go to the path:
// - a descriptor the command holds ("-", /dev/stdout, /dev/fd/N,
//   /proc/self/fd/N) gets them as it is: no reopening, no truncation;
// - a new file is written without a name in its folder (O_TMPFILE), or to a
//   temporary there, created with the mode it keeps, and linked or renamed
//   to the path unless the name was taken meanwhile;
// - a regular file with one link, whose owner, group, mode and extended
//   attributes (the ACL among them) the temporary can carry, is replaced the
//   same way: the temporary gets them before the first byte;
// - anything else is written in place through the descriptor the kernel's
//   own open gave (a link, a second hard link, a file of another owner, a
//   FIFO, a terminal, /dev/null).
// The path is opened by the kernel with its own checks (protected links,
// write permission); the command never resolves a link itself.
#include "system.h"

#include "label.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sys {

namespace {

const long PROC_SUPER_MAGIC_NUMBER = 0x9fa0;

unsigned closedAtStart = 0;  // bit N: descriptor N was closed when the command started
std::vector<bool> openAtStart;  // the descriptors the command was given
bool startKnown = false;        // whether openAtStart could be read
std::mutex heldLock;         // labels to one held descriptor go out one at a time

bool procIsProcfs()
{
    static const bool procfs = [] {
        struct statfs fs;
        return ::statfs("/proc/self/fd", &fs) == 0 && static_cast<long>(fs.f_type) == PROC_SUPER_MAGIC_NUMBER;
    }();
    return procfs;
}

// The folder in procfs of the thread's own descriptors, settled at the
// thread's first label, before it opens any file. A job (any thread but the
// process's first) takes a file table of its own there, so that the jobs do
// not wait for one another on the lock of a shared table each time they open
// or close a file; its descriptors are then named in /proc/PID/task/TID/fd.
// The first thread's are in /proc/PID/fd, which the kernel reaches in one
// step fewer than /proc/self/fd. Both only where /proc is the procfs of the
// process's own PID namespace (/proc/self names PID; the command never
// forks); else /proc/self/fd, in the table all threads share.
const std::string &descriptorFolder()
{
    thread_local const std::string folder = [] {
        const std::string pid = std::to_string(::getpid());
        char self[32];
        const ssize_t n = ::readlink("/proc/self", self, sizeof self);
        if (n <= 0 || std::string(self, static_cast<size_t>(n)) != pid)
            return std::string("/proc/self/fd/");
        const pid_t thread = ::gettid();
        if (thread != ::getpid() && ::unshare(CLONE_FILES) == 0)
            return "/proc/" + pid + "/task/" + std::to_string(thread) + "/fd/";
        return "/proc/" + pid + "/fd/";
    }();
    return folder;
}

// What the name of a file in `folder` starts with.
std::string prefixIn(const std::string &folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// A new file of a name no one else uses, `prefix` and the thread's
// temporary name, opened with `access` and created with `mode` (and the
// umask); -1 and errno when none can be made. The thread keeps its name
// (temporaryName()) from one file to the next, since each temporary is
// renamed or removed before the next is made: the kernel still holds the
// name's empty entry from the last time, where a new name costs a new entry
// every label. A name found taken is drawn again.
int createTemporary(const std::string &prefix, int access, mode_t mode, std::string &temporary)
{
    thread_local std::string name;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        if (name.empty() || attempt > 0)
            name = temporaryName();
        temporary = prefix + name;
        fd = ::open(temporary.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

// The private file the library writes each label into, opened at the
// thread's first label and kept. The library opens it by `path` like a file.
// - A pipe reached through procfs: it has nothing to truncate and no page
//   cache to fill, and it is read back in one call. Its reading end does not
//   block, so an empty pipe reads as empty.
// - Without procfs, or where no pipe can hold a label, a memfd (truncated by
//   each label), else a file of mode 0600 in $TMPDIR (or /tmp), named
//   unpredictably and removed when the thread ends.
struct RenderFile {
    enum Kind { PIPE, MEMFD, NAMED } kind = PIPE;
    int fd = -1;              // what the label is read from
    int writeEnd = -1;        // the pipe's other end, kept so that it stays open
    std::string path;
    std::vector<char> bytes;  // the last label rendered: its first `size` bytes
    size_t size = 0;
    ~RenderFile()
    {
        if (kind == NAMED && fd >= 0)
            ::unlink(path.c_str());
        if (fd >= 0)
            ::close(fd);
        if (writeEnd >= 0)
            ::close(writeEnd);
    }
};
thread_local RenderFile renderFile;

// What a pipe must hold for the library's write of a whole label never to
// wait: far more than its largest file (a 1200-pixel image, 14 kB).
const int PIPE_ROOM = 1 << 20;

bool openRenderFile(RenderFile &f)
{
    if (procIsProcfs()) {
        const std::string &own = descriptorFolder();  // before the thread opens anything
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            if (::fcntl(ends[0], F_SETPIPE_SZ, PIPE_ROOM) >= PIPE_ROOM) {
                f.kind = RenderFile::PIPE;
                f.fd = ends[0];
                f.writeEnd = ends[1];
                f.path = own + std::to_string(ends[1]);
                return true;
            }
            ::close(ends[0]);
            ::close(ends[1]);
        }
        f.kind = RenderFile::MEMFD;
        f.fd = ::memfd_create("quvin-label", MFD_CLOEXEC);
        if (f.fd >= 0) {
            f.path = own + std::to_string(f.fd);
            return true;
        }
    }
    const char *tmp = std::getenv("TMPDIR");
    f.kind = RenderFile::NAMED;
    f.fd = createTemporary(prefixIn(tmp != nullptr && *tmp == '/' ? tmp : "/tmp"), O_RDWR, 0600, f.path);
    return f.fd >= 0;
}

// Everything the render file holds into f.bytes: false and errno on an error.
bool readBack(RenderFile &f)
{
    const bool pipe = f.kind == RenderFile::PIPE;
    if (f.bytes.size() < 65536)
        f.bytes.resize(65536);
    size_t have = 0;
    while (true) {
        char *at = f.bytes.data() + have;
        const size_t room = f.bytes.size() - have;
        const ssize_t n = pipe ? ::read(f.fd, at, room) : ::pread(f.fd, at, room, static_cast<off_t>(have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && pipe && errno == EAGAIN)
            break;  // the pipe is empty
        if (n < 0)
            return false;
        have += static_cast<size_t>(n);
        if (n == 0 || have < f.bytes.size())
            break;
        f.bytes.resize(f.bytes.size() * 2);
    }
    f.size = have;
    return true;
}

// Renders the label into the thread's private file and reads it back; code
// 0, else why it cannot be written.
Written render(LabelWriter write, void *context)
{
    RenderFile &f = renderFile;
    if (f.fd < 0 && !openRenderFile(f))
        return failed(201);
    Written result;
    result.code = write(f.path.c_str(), context);
    result.error = errno;
    // A pipe is emptied whatever the library's verdict, so that no part of
    // this label comes before the next one.
    const bool pipe = f.kind == RenderFile::PIPE;
    const bool read = (result.code == 0 || pipe) && readBack(f);
    if (result.code != 0)
        return result;
    if (!read)
        return failed(201);
    // A pipe knows no file-size limit: a label longer than the limit is
    // refused here as the library's write to a file would be refused.
    static const rlim_t limit = [] {
        struct rlimit r;
        return ::getrlimit(RLIMIT_FSIZE, &r) == 0 ? r.rlim_cur : RLIM_INFINITY;
    }();
    if (pipe && limit != RLIM_INFINITY && f.size > limit) {
        result.code = codeForWritten(f.bytes.data(), f.size, static_cast<size_t>(limit));
        result.error = EFBIG;
    }
    return result;
}

// Writes the whole label to `fd`; code 0, or the library's code for what
// reached it with the error. A write that an interruption ends is not
// retried.
Written putLabel(int fd)
{
    Written result;
    const std::vector<char> &label = renderFile.bytes;
    const size_t size = renderFile.size;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, label.data() + written, size - written);
        if (n < 0 && errno == EINTR && interruption() == 0)
            continue;
        if (n <= 0) {
            result.error = n < 0 ? errno : EIO;
            result.code = codeForWritten(label.data(), size, written);
            return result;
        }
        written += static_cast<size_t>(n);
    }
    return result;
}

// "-" and the names of descriptors: the descriptor's number, else -1.
int heldDescriptor(const std::string &path)
{
    if (path == "-" || path == "/dev/stdout")
        return 1;
    const char *number = nullptr;
    if (path.compare(0, 8, "/dev/fd/") == 0)
        number = path.c_str() + 8;
    else if (path.compare(0, 14, "/proc/self/fd/") == 0)
        number = path.c_str() + 14;
    if (number == nullptr || *number < '0' || *number > '9')
        return -1;
    char *end = nullptr;
    const long fd = std::strtol(number, &end, 10);
    return *end == '\0' && fd <= INT_MAX ? static_cast<int>(fd) : -1;
}

// Whether the command was given `fd` when it started, rather than opened it.
bool givenAtStart(int fd)
{
    if (fd <= 2)
        return !closedAtStartup(fd);
    if (!startKnown)
        return true;
    return static_cast<size_t>(fd) < openAtStart.size() && openAtStart[static_cast<size_t>(fd)];
}

// The label to the descriptor `fd` as it stands, neither reopened nor
// truncated, one label at a time; only a descriptor the command was given,
// never one it opened itself.
Written writeHeld(int fd)
{
    const int flags = givenAtStart(fd) ? ::fcntl(fd, F_GETFL) : -1;
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return failed(201);
    }
    std::lock_guard<std::mutex> one(heldLock);
    return putLabel(fd);
}

// A step on the open file `fd` failed: 201 with its error, `fd` closed.
Written failedClosing(int fd)
{
    const Written result = failed(201);
    ::close(fd);
    return result;
}

// Writes the label to `fd` and closes it. A close that fails after the
// whole label went out is 204: the last bytes may not have reached the file.
Written putAndClose(int fd)
{
    Written result = putLabel(fd);
    if (::close(fd) != 0 && result.code == 0) {
        result.code = 204;
        result.error = errno;
    }
    return result;
}

// Writes the label over what `fd` opened: a regular file is truncated
// first, as `>` does; anything else is written as it is.
Written writeInPlace(int fd, bool regular)
{
    if (regular && ::ftruncate(fd, 0) != 0)
        return failedClosing(fd);
    return putAndClose(fd);
}

// Gives the unnamed file `fd` the name `path`, unless the name is taken:
// by the descriptor itself where the kernel allows it (a process that may
// read any folder), else through its name in /proc/self/fd.
bool linkUnnamed(int fd, const std::string &path)
{
    static std::atomic<bool> byDescriptor{true};
    if (byDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT && errno != EPERM)
            return false;
        byDescriptor.store(false, std::memory_order_relaxed);
    }
    const std::string self = descriptorFolder() + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The label into a new file without a name in the folder of `path`, linked
// to the path once complete, so that nothing is left behind whatever ends
// the command; a link that fails is Stage::REPLACE with its error. False,
// `result` untouched, where the system offers no unnamed file there.
bool writeUnnamed(const std::string &path, Written &result)
{
    if (!procIsProcfs())
        return false;
    const std::string folder = folderOf(path);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    result = putLabel(fd);
    if (result.code == 0 && !linkUnnamed(fd, path))
        result = failed(0, Stage::REPLACE);
    ::close(fd);
    return true;
}

// Writes the label to the temporary `fd` beside `path` and renames it to
// `path`: over an existing file only when `replace` is true. The temporary
// is removed on any failure.
Written finishTemporary(int fd, const std::string &temporary, const std::string &path, bool replace)
{
    Written result = putAndClose(fd);
    if (result.code == 0) {
        const char *from = temporary.c_str();
        const int renamed = replace ? ::rename(from, path.c_str())
                                    : ::renameat2(AT_FDCWD, from, AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
        if (renamed != 0)
            result = failed(0, Stage::REPLACE);
    }
    if (result.code != 0 || result.stage != Stage::LIBRARY)
        ::unlink(temporary.c_str());
    return result;
}

// The path names no file: an unnamed file, linked to it, where the folder
// offers one (`unnamedRefused`: it has just refused, and is not asked
// again); else a temporary created with the mode it keeps, renamed to the
// path unless something took the name meanwhile. A dangling link, a file
// made meanwhile, or a file system without exclusive renames: the label
// goes in as a plain writer's would (a dangling link opened by the kernel).
Written writeNew(const std::string &path, bool unnamedRefused)
{
    Written made;
    if (unnamedRefused || !writeUnnamed(path, made)) {
        std::string temporary;
        const int fd = createTemporary(prefixIn(folderOf(path)), O_WRONLY, 0666, temporary);
        if (fd < 0)
            return failed(201);
        made = finishTemporary(fd, temporary, path, false);
    }
    if (made.stage != Stage::REPLACE || (made.error != EEXIST && made.error != EINVAL))
        return made;
    const int again = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    return again < 0 ? failed(201) : writeInPlace(again, true);
}

// The answer of `get(buffer, size)` (flistxattr, fgetxattr) into `buffer`,
// in one call while it fits the buffer the thread keeps; its length, or -1
// and errno.
template <typename Get>
ssize_t intoBuffer(std::vector<char> &buffer, Get get)
{
    if (buffer.size() < 1024)
        buffer.resize(1024);
    const ssize_t got = get(buffer.data(), buffer.size());
    if (got >= 0 || errno != ERANGE)
        return got;
    const ssize_t size = get(nullptr, 0);
    if (size < 0)
        return size;
    buffer.resize(static_cast<size_t>(size) + 1);
    return get(buffer.data(), buffer.size());
}

// Gives `to` every extended attribute of `from`; true also where the file
// system has none.
bool carryAttributes(int from, int to)
{
    thread_local std::vector<char> names, value;
    const ssize_t listed = intoBuffer(names, [from](char *b, size_t n) { return ::flistxattr(from, b, n); });
    if (listed < 0)
        return errno == ENOTSUP;
    for (const char *name = names.data(); name < names.data() + listed; name += std::strlen(name) + 1) {
        const ssize_t size =
            intoBuffer(value, [from, name](char *b, size_t n) { return ::fgetxattr(from, name, b, n); });
        if (size < 0 || ::fsetxattr(to, name, value.data(), static_cast<size_t>(size), 0) != 0)
            return false;
    }
    return true;
}

// Gives the temporary `to` the owner, group, mode and extended attributes
// of the file `from` (its status `st`); false when one of them cannot be
// carried. The owner and the mode are set only where the temporary's differ
// (a change of owner by a plain user keeps no set-user-ID or set-group-ID
// bit, so the mode comes after it).
bool carryOver(int from, const struct stat &st, int to)
{
    struct stat made;
    if (::fstat(to, &made) != 0)
        return false;
    const uid_t owner = made.st_uid == st.st_uid ? static_cast<uid_t>(-1) : st.st_uid;
    if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) && ::fchown(to, owner, st.st_gid) != 0)
        return false;
    const mode_t mode = st.st_mode & 07777;
    if ((made.st_mode & 07777) != mode && ::fchmod(to, mode) != 0)
        return false;
    return carryAttributes(from, to);
}

// The path names an existing file, open as `fd` (`link`: through a
// symbolic link): replaced by a temporary when it is a regular file with one
// name, this path, whose owner, group, mode and attributes the temporary can
// carry; else written in place.
Written writeExisting(int fd, bool link, const std::string &path)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return failedClosing(fd);
    const bool regular = S_ISREG(st.st_mode);
    if (!regular || st.st_nlink != 1 || link)
        return writeInPlace(fd, regular);
    std::string temporary;
    // Mode 0600 until it has the old file's owner, group, mode and attributes.
    const int temporaryFd = createTemporary(prefixIn(folderOf(path)), O_WRONLY, 0600, temporary);
    if (temporaryFd < 0)
        return writeInPlace(fd, true);
    if (!carryOver(fd, st, temporaryFd)) {
        ::close(temporaryFd);
        ::unlink(temporary.c_str());
        return writeInPlace(fd, true);
    }
    ::close(fd);
    return finishTemporary(temporaryFd, temporary, path, true);
}

}  // namespace

void prepareWriting()
{
    // Descriptors 0 to 2 that are closed get /dev/null, so that no file the
    // command opens becomes standard output or standard error.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            closedAtStart |= 1u << fd;
            if (::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd)
                std::abort();
        }
    // The descriptors given, before the command opens any.
    if (DIR *fds = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(fds);
        while (const struct dirent *e = ::readdir(fds)) {
            const int fd = std::atoi(e->d_name);
            if (e->d_name[0] < '0' || e->d_name[0] > '9' || fd == own)
                continue;
            if (static_cast<size_t>(fd) >= openAtStart.size())
                openAtStart.resize(static_cast<size_t>(fd) + 1);
            openAtStart[static_cast<size_t>(fd)] = true;
        }
        ::closedir(fds);
        startKnown = true;
    }
}

bool closedAtStartup(int fd) { return fd >= 0 && fd <= 2 && (closedAtStart >> fd & 1) != 0; }

bool namesHeldDescriptor(const std::string &path) { return heldDescriptor(path) >= 0; }

Written writeReplacing(const std::string &path, bool, LabelWriter write, void *context)
{
    const Written rendered = render(write, context);
    if (rendered.code != 0)
        return rendered;
    const int held = heldDescriptor(path);
    if (held >= 0)
        return writeHeld(held);
    // While the thread's labels are new files (a batch into a new folder),
    // each is linked to its path without first looking for a file there;
    // the first that finds one sends the thread back to looking first.
    thread_local bool makingNewFiles = true;
    bool unnamedRefused = false;
    if (makingNewFiles) {
        Written made;
        unnamedRefused = !writeUnnamed(path, made);
        if (!unnamedRefused && (made.stage != Stage::REPLACE || made.error != EEXIST))
            return made;
        makingNewFiles = false;
    }
    // The path is opened first without following a last symbolic link, so
    // that the descriptor itself tells whether the path names the file; a
    // link is then opened by the kernel, following it with its own checks.
    int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    const bool link = fd < 0 && errno == ELOOP;
    if (link)
        fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        makingNewFiles = true;
        return writeNew(path, unnamedRefused);
    }
    return fd < 0 ? failed(201) : writeExisting(fd, link, path);
}

}  // namespace sys
