// SPDX-License-Identifier: MIT
// The platform calls of the command: POSIX first, then Windows.
#include "system.h"

#include "list.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#else
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#ifdef __linux__
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#endif
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sys {

namespace {

// The handlers below store the signal's number here, and interruption() and the POSIX readSome()
// read it. Nothing sets it back to 0, so an interruption stays visible until the process ends; a
// later signal replaces the number of an earlier one.
std::atomic<int> interrupted{0};
// A lock inside the atomic could deadlock: the handler may run on the very thread that holds it.
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler sets an atomic int");

bool isSeparator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

}  // namespace

// Works on the text alone and never asks the file system. "a/b/c" gives "a/b", "a//c" gives "a"
// and "c" gives "". A path that ends in a separator gives the path without it: "a/b/" gives "a/b".
std::string folderOf(const std::string &path)
{
    size_t end = path.size();
    while (end > 0 && !isSeparator(path[end - 1]))
        --end;
    if (end == 0)
        return "";
    // Keep a root's separator ("/x" is in "/"); drop the others.
    size_t cut = end;
    // `cut` stops at 1 at the lowest, so "//x" still gives "/" and not "", which would mean the
    // current folder.
    while (cut > 1 && isSeparator(path[cut - 2]))
        --cut;
    return path.substr(0, cut > 1 ? cut - 1 : 1);
}

bool makeFolders(const std::string &folder)
{
    if (folderExists(folder))
        return true;
    const std::string above = folderOf(folder);
    if (!above.empty() && above != folder && !makeFolders(above))
        return false;
    return makeFolder(folder);
}

int interruption() { return interrupted.load(); }

// The C library's descriptor calls, which Windows's has too.
void closeList(int fd)
{
    // Descriptor 0 is standard input, which openList() did not open, so it stays open; -1 from a
    // failed open is passed over as well.
    if (fd > 0)
        ::close(fd);
}

bool isTerminal(int fd) { return ::isatty(fd) != 0; }

#ifndef _WIN32
/*==== POSIX ====*/

Error lastError() { return errno; }
std::string reason(Error error) { return error == 0 ? "" : std::strerror(error); }
bool isMissing(Error error) { return error == ENOENT || error == ENOTDIR; }

void prepareProcess(int &, char **&)
{
    prepareWriting();
    // The command owns its process: a file-size limit or a closed pipe ends
    // in a message and exit status 1 (the library copes with these signals
    // in any host; here they are also kept from ending the command while it
    // prints).
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace {
extern "C" void onInterruption(int signal) { interrupted.store(signal); }
const int INTERRUPTIONS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
}  // namespace

void catchInterruptions()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterruption;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a read waiting on a pipe returns
    for (const int s : INTERRUPTIONS)
        ::sigaction(s, &action, nullptr);
}

int openList(const std::string &path)
{
    if (path == "-") {
        if (!closedAtStartup(0))
            return 0;
        errno = EBADF;
        return -1;
    }
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// May return fewer bytes than asked for, as a pipe does; only 0 means the end.
long readSome(int fd, void *buffer, size_t size)
{
    while (true) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0)
            return static_cast<long>(n);
        // EINTR alone is no failure: a signal such as a stopped and continued process can cause
        // it, and the read is tried again. Once an interruption is recorded the loop must end, or
        // the command would go on waiting for input.
        if (errno != EINTR || interrupted.load() != 0)
            return -1;
    }
}

bool isRegularFile(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}
long long tell(int fd) { return static_cast<long long>(::lseek(fd, 0, SEEK_CUR)); }
bool seek(int fd, long long at) { return ::lseek(fd, static_cast<off_t>(at), SEEK_SET) == static_cast<off_t>(at); }

namespace {

// An inode number is unique only within its file system, so the device goes with it: device 2049
// and inode 77 give "2049:77".
std::string idOf(const struct stat &st)
{
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

// Ignores separators at the end: "a/b/" gives "b", and "/" gives "".
std::string lastPart(const std::string &path)
{
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    const size_t start = path.rfind('/', end == 0 ? 0 : end - 1);
    return path.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

// Whether one listing of the folder open as `fd` tells every name that
// names a file in it: not where the system may match a name in another
// case or form (vfat, exFAT, NTFS, network shares, a folder with ext4's or
// tmpfs's casefold), and only where the system is known.
bool listingTells(int fd)
{
#ifndef __linux__
    (void)fd;
    return false;
#else
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    const unsigned long type = static_cast<unsigned long>(fs.f_type);
    if (type != TMPFS_MAGIC && type != EXT4_SUPER_MAGIC && type != BTRFS_SUPER_MAGIC)
        return false;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        return errno == ENOTTY || errno == ENOTSUP;  // no flags: no casefold either
#ifdef FS_CASEFOLD_FL
    return (flags & FS_CASEFOLD_FL) == 0;
#else
    return (flags & 0x40000000) == 0;
#endif
#endif
}

// The key of `folder` and, where the listing tells, the names it holds.
Folder learnFolder(const std::string &folder)
{
    Folder learnt;
    const char *name = folder.empty() ? "." : folder.c_str();
    const int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        // A folder that cannot be opened (no read access) may still be
        // found: its key by stat, every name by stat too.
        if (::stat(name, &st) == 0)
            learnt.key = idOf(st);
        return learnt;
    }
    learnt.key = idOf(st);
    learnt.device = static_cast<uint64_t>(st.st_dev);
    DIR *listing = listingTells(fd) ? ::fdopendir(fd) : nullptr;
    if (listing == nullptr) {
        ::close(fd);
        return learnt;
    }
    const size_t MOST = 1000000;
    learnt.listed = true;
    errno = 0;
    while (const struct dirent *entry = ::readdir(listing)) {
        if (learnt.names.size() >= MOST) {
            learnt.listed = false;
            break;
        }
        learnt.names.emplace(entry->d_name, Folder::Entry{entry->d_type, static_cast<uint64_t>(entry->d_ino)});
    }
    if (errno != 0 || !learnt.listed) {
        learnt.listed = false;
        learnt.names.clear();
    }
    ::closedir(listing);
    return learnt;
}

// `folder` as `folders` knows it, learnt when first seen; nullptr while it
// is missing (it may be made later: only found ones are kept).
const Folder *knownFolder(const std::string &folder, FolderKeys &folders)
{
    auto known = folders.find(folder);
    if (known == folders.end()) {
        Folder learnt = learnFolder(folder);
        if (learnt.key.empty())
            return nullptr;
        known = folders.emplace(folder, std::move(learnt)).first;
    }
    return &known->second;
}

// The key of the folder of `path` with its name; "" when the folder is not
// found.
std::string nameKey(const std::string &path, FolderKeys &folders)
{
    const Folder *folder = knownFolder(folderOf(path), folders);
    return folder == nullptr ? "" : folder->key + "/" + lastPart(path);
}

// The name key of the entry a chain of symbolic links from `path` ends at,
// whether that exists or not: an earlier line that replaces the file gives
// it a new file key, but not a new name.
std::string linkEndKey(std::string path, FolderKeys &folders)
{
    char target[PATH_MAX];
    for (int hops = 0; hops < 40; ++hops) {
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0)
            break;
        target[n] = '\0';
        const std::string folder = folderOf(path);
        path = target[0] == '/' || folder.empty() ? std::string(target) : folder + "/" + target;
    }
    return nameKey(path, folders);
}

}  // namespace

// Only names that exist are looked up: a name its folder's listing did not
// hold names no file, so no other path of the list can name its file yet;
// a regular file the listing holds has the key the listing gives (its
// folder's device, its inode). A symbolic link adds the name it leads to.
std::vector<std::string> entryKeys(const std::string &path, FolderKeys &folders)
{
    std::vector<std::string> keys;
    if (const Folder *folder = knownFolder(folderOf(path), folders)) {
        const std::string name = lastPart(path);
        keys.push_back(folder->key + "/" + name);
        const auto entry = folder->names.find(name);
        if (folder->listed && entry == folder->names.end())
            return keys;
        if (folder->listed && entry->second.type == DT_REG) {
            keys.push_back("file " + std::to_string(folder->device) + ":" + std::to_string(entry->second.inode));
            return keys;
        }
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::string end = linkEndKey(path, folders);
        if (!end.empty())
            keys.push_back(std::move(end));
    }
    if (::stat(path.c_str(), &st) == 0)
        keys.push_back("file " + idOf(st));
    return keys;
}

std::string listKey(const std::string &path, int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || (path == "-" && !S_ISREG(st.st_mode)))
        return "";
    return "file " + idOf(st);
}

bool folderExists(const std::string &folder)
{
    struct stat st;
    return folder.empty() || (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

bool makeFolder(const std::string &folder)
{
    if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST)
        return folderExists(folder) || (errno = ENOTDIR, false);
    return false;
}

unsigned processors()
{
    // sysconf() gives -1 when it cannot tell; one processor is then assumed.
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

namespace {

// A job waiting for a file (a FIFO's reader) is woken by WAKE, whose
// handler has no SA_RESTART: its open fails with EINTR.
const int WAKE = SIGUSR1;
extern "C" void onWake(int) {}

// The threads of Jobs start with the interruptions blocked, so that these
// reach the thread that reads the list and reports.
class BlockedInterruptions {
public:
    BlockedInterruptions()
    {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = onWake;
        sigemptyset(&action.sa_mask);
        ::sigaction(WAKE, &action, nullptr);
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int s : INTERRUPTIONS)
            sigaddset(&blocked, s);
        ::pthread_sigmask(SIG_BLOCK, &blocked, &before_);
    }
    ~BlockedInterruptions() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

private:
    sigset_t before_;
};

}  // namespace

void Jobs::wake()
{
    for (std::thread &t : threads_)
        ::pthread_kill(t.native_handle(), WAKE);
}

#else
/*==== Windows ====*/

Error lastError() { return GetLastError(); }
std::string reason(Error error)
{
    char text[256];
    if (error == 0 || FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                     text, sizeof text, nullptr) == 0)
        return "";
    std::string words = text;
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.'))
        words.pop_back();
    return words;
}
bool isMissing(Error error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The first call only measures. The length is passed explicitly, so no terminator is counted, and
// an empty text gives an empty result.
std::wstring wide(const std::string &text, bool utf8)
{
    const UINT page = utf8 ? CP_UTF8 : CP_ACP;
    const int n = MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(n), L'\0');
    if (n > 0)
        MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), &result[0], n);
    return result;
}

// A path as the system reads it: UTF-8 when it is valid UTF-8, else the
// ANSI code page.
std::wstring wide(const std::string &text) { return wide(text, validUtf8(text)); }

namespace {

std::string utf8Of(const wchar_t *text)
{
    // With -1 as the length the count includes the terminator: "abc" gives 4, and the string gets
    // 3 characters. A count of 0 is a failure and gives "".
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], n, nullptr, nullptr);
    return result;
}

// Windows calls this on a thread of its own, which is why the flag has to be atomic. TRUE says
// that the event is dealt with, so the default handler does not end the process.
BOOL WINAPI onControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT: interrupted.store(SIGINT); return TRUE;
    case CTRL_BREAK_EVENT: interrupted.store(SIGBREAK); return TRUE;
    case CTRL_CLOSE_EVENT:
        // Windows ends the process once this returns: wait here (Windows
        // allows 5 s) while the batch finishes its label and removes its
        // temporaries.
        interrupted.store(SIGTERM);
        Sleep(5000);
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

void prepareProcess(int &argc, char **&argv)
{
    // Text mode would turn CR LF into LF and take Ctrl-Z for the end of the input.
    _setmode(_fileno(stdin), _O_BINARY);
    // The arguments as UTF-8, from the wide-character command line.
    int count = 0;
    wchar_t **wideArgs = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wideArgs == nullptr)
        return;
    // Both arrays are left allocated on purpose: argv points into them until the process ends.
    static std::string *texts = new std::string[static_cast<size_t>(count)];
    static char **args = new char *[static_cast<size_t>(count) + 1];
    for (int i = 0; i < count; ++i) {
        texts[i] = utf8Of(wideArgs[i]);
        args[i] = &texts[i][0];
    }
    args[count] = nullptr;
    LocalFree(wideArgs);
    argc = count;
    argv = args;
}

void catchInterruptions() { SetConsoleCtrlHandler(onControl, TRUE); }

int openList(const std::string &path)
{
    if (path == "-") {
        if (_get_osfhandle(0) == -1) {
            SetLastError(ERROR_INVALID_HANDLE);
            return -1;
        }
        return 0;
    }
    const int fd = _wopen(wide(path).c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == EACCES ? ERROR_ACCESS_DENIED : GetLastError());
    return fd;
}

long readSome(int fd, void *buffer, size_t size)
{
    const int n = _read(fd, buffer, static_cast<unsigned>(size > 65536 ? 65536 : size));
    // A failed read must leave some error behind, since reason(0) is an empty text.
    if (n < 0 && GetLastError() == 0)
        SetLastError(ERROR_READ_FAULT);
    return n;
}

bool isRegularFile(int fd)
{
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
}
long long tell(int fd) { return _lseeki64(fd, 0, SEEK_CUR); }
bool seek(int fd, long long at) { return _lseeki64(fd, at, SEEK_SET) == at; }

namespace {
// Compares spelling, not identity: the path is made absolute, in lower case and with backslashes,
// without looking at the disk. From C:\Work, "Out/A.png" gives "c:\work\out\a.png". The file need
// not exist, and links are not followed.
std::string fullKey(const std::wstring &path)
{
    wchar_t full[32768];
    const DWORD n = GetFullPathNameW(path.c_str(), 32768, full, nullptr);
    // A result of 32768 or more is the size that would have been needed; the buffer then holds no
    // usable path.
    if (n == 0 || n >= 32768)
        return "";
    CharLowerBuffW(full, n);
    for (DWORD i = 0; i < n; ++i)
        if (full[i] == L'/')
            full[i] = L'\\';
    return utf8Of(full);
}
}  // namespace

std::vector<std::string> entryKeys(const std::string &path, FolderKeys &)
{
    std::string key = fullKey(wide(path));
    return key.empty() ? std::vector<std::string>() : std::vector<std::string>{key};
}

std::string listKey(const std::string &path, int) { return path == "-" ? "" : fullKey(wide(path)); }

bool folderExists(const std::string &folder)
{
    if (folder.empty())
        return true;
    const DWORD attributes = GetFileAttributesW(wide(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool makeFolder(const std::string &folder)
{
    return CreateDirectoryW(wide(folder).c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

unsigned processors()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

// Console events reach a thread of their own: nothing to block or wake.
struct BlockedInterruptions {
    BlockedInterruptions() {}
};

void Jobs::wake() {}

#endif

Jobs::Jobs(unsigned count, const std::function<void()> &work)
{
    if (count == 0)
        return;
    const BlockedInterruptions blocked;  // while the threads start
    try {
        while (threads_.size() < count)
            threads_.emplace_back(work);
    } catch (const std::system_error &e) {
        // Fewer threads than asked for still do the work.
        failure_ = e.what();
    }
}

void Jobs::join()
{
    for (std::thread &t : threads_)
        t.join();
    threads_.clear();
}

}  // namespace sys
