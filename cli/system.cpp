// SPDX-License-Identifier: MIT
// The platform calls of the command: POSIX first, then Windows.
#include "system.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#else
#include <climits>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace sys {

namespace {

std::atomic<int> interrupted{0};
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

std::string folderOf(const std::string &path)
{
    size_t end = path.size();
    while (end > 0 && !isSeparator(path[end - 1]))
        --end;
    if (end == 0)
        return "";
    // Keep a root's separator ("/x" is in "/"); drop the others.
    size_t cut = end;
    while (cut > 1 && isSeparator(path[cut - 2]))
        --cut;
    return path.substr(0, cut > 1 ? cut - 1 : 1);
}

int interruption() { return interrupted.load(); }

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
const int INTERRUPTIONS[] = {SIGINT, SIGTERM, SIGHUP};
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

int openList(const std::string &path, bool)
{
    if (path == "-") {
        if (!closedAtStartup(0))
            return 0;
        errno = EBADF;
        return -1;
    }
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

long readSome(int fd, void *buffer, size_t size)
{
    while (true) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno != EINTR || interrupted.load() != 0)
            return -1;
    }
}

void closeList(int fd)
{
    if (fd > 0)
        ::close(fd);
}

bool isTerminal(int fd) { return ::isatty(fd) != 0; }
bool isRegularFile(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}
long long tell(int fd) { return static_cast<long long>(::lseek(fd, 0, SEEK_CUR)); }
bool seek(int fd, long long at) { return ::lseek(fd, static_cast<off_t>(at), SEEK_SET) == static_cast<off_t>(at); }

namespace {

std::string idOf(const struct stat &st)
{
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

std::string lastPart(const std::string &path)
{
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    const size_t start = path.rfind('/', end == 0 ? 0 : end - 1);
    return path.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

}  // namespace

namespace {

// The key of the folder of `path` with its name; "" when the folder is not found.
std::string nameKey(const std::string &path, FolderKeys *cache)
{
    const std::string folder = folderOf(path);
    if (cache != nullptr) {
        const auto known = cache->find(folder);
        if (known != cache->end())
            return known->second + "/" + lastPart(path);
    }
    struct stat st;
    const std::string id = ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 ? idOf(st) : "";
    // A folder that is missing now may be made later: only found ones are kept.
    if (cache != nullptr && !id.empty())
        cache->emplace(folder, id);
    return id.empty() ? "" : id + "/" + lastPart(path);
}

}  // namespace

std::string entryKey(const std::string &path, bool, FolderKeys *cache)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? "file " + idOf(st) : nameKey(path, cache);
}

std::vector<std::string> entryKeys(const std::string &path, bool, FolderKeys *cache)
{
    std::vector<std::string> keys;
    std::string key = nameKey(path, cache);
    if (!key.empty())
        keys.push_back(std::move(key));
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        keys.push_back("file " + idOf(st));
    return keys;
}

std::string listKey(int fd, const std::string &path, bool utf8)
{
    // Standard input has no name; a file's name gives the key.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return "";
    (void)path;
    (void)utf8;
    return "file " + idOf(st);
}


bool folderExists(const std::string &folder, bool)
{
    struct stat st;
    return folder.empty() || (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

bool makeFolders(const std::string &folder, bool utf8)
{
    if (folderExists(folder, utf8))
        return true;
    const std::string above = folderOf(folder);
    if (!above.empty() && above != folder && !makeFolders(above, utf8))
        return false;
    if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST)
        return folderExists(folder, utf8) || (errno = ENOTDIR, false);
    return false;
}

unsigned processors()
{
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

namespace {
struct ThreadStart {
    void (*work)(void *);
    void *context;
};
extern "C" void *threadMain(void *start)
{
    const ThreadStart *s = static_cast<const ThreadStart *>(start);
    s->work(s->context);
    return nullptr;
}
}  // namespace

namespace {
// The jobs running now, and the signal that ends their waits.
std::vector<pthread_t> jobs;
const int WAKE = SIGUSR1;
extern "C" void onWake(int) {}
}  // namespace

void wakeThreads()
{
    for (const pthread_t t : jobs)
        ::pthread_kill(t, WAKE);
}

bool runThreads(unsigned count, void (*work)(void *), void *context, void (*meanwhile)(void *), void *other)
{
    // A job waiting for a file (a FIFO's reader) is woken by WAKE, which
    // has a handler without SA_RESTART: its open fails with EINTR.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onWake;
    sigemptyset(&action.sa_mask);
    ::sigaction(WAKE, &action, nullptr);
    // The new threads start with the interruptions blocked, so that they
    // reach the thread that reads the list and waits for the labels.
    sigset_t blocked, before;
    sigemptyset(&blocked);
    for (const int s : INTERRUPTIONS)
        sigaddset(&blocked, s);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
    ThreadStart start = {work, context};
    pthread_t threads[1024];
    unsigned started = 0;
    while (started < count && started < 1024 &&
           ::pthread_create(&threads[started], nullptr, threadMain, &start) == 0)
        ++started;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    jobs.assign(threads, threads + started);
    // Fewer threads than asked for still do the work.
    if (started > 0)
        meanwhile(other);
    for (unsigned i = 0; i < started; ++i)
        ::pthread_join(threads[i], nullptr);
    jobs.clear();
    return started > 0;
}

static_assert(sizeof(pthread_mutex_t) <= 64 && sizeof(pthread_cond_t) <= 64, "storage for a lock");

Lock::Lock() { new (storage_) pthread_mutex_t(PTHREAD_MUTEX_INITIALIZER); }
Lock::~Lock() { ::pthread_mutex_destroy(reinterpret_cast<pthread_mutex_t *>(storage_)); }
void Lock::acquire() { ::pthread_mutex_lock(reinterpret_cast<pthread_mutex_t *>(storage_)); }
void Lock::release() { ::pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t *>(storage_)); }

Condition::Condition() { new (storage_) pthread_cond_t(PTHREAD_COND_INITIALIZER); }
Condition::~Condition() { ::pthread_cond_destroy(reinterpret_cast<pthread_cond_t *>(storage_)); }
void Condition::wait(Lock &lock, int milliseconds)
{
    auto *c = reinterpret_cast<pthread_cond_t *>(storage_);
    auto *m = reinterpret_cast<pthread_mutex_t *>(lock.storage_);
    if (milliseconds < 0) {
        ::pthread_cond_wait(c, m);
        return;
    }
    struct timeval now;
    ::gettimeofday(&now, nullptr);
    long long nanoseconds = static_cast<long long>(now.tv_usec) * 1000 + static_cast<long long>(milliseconds) * 1000000;
    struct timespec until;
    until.tv_sec = now.tv_sec + static_cast<time_t>(nanoseconds / 1000000000);
    until.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    ::pthread_cond_timedwait(c, m, &until);
}
void Condition::wakeOne() { ::pthread_cond_signal(reinterpret_cast<pthread_cond_t *>(storage_)); }
void Condition::wakeAll() { ::pthread_cond_broadcast(reinterpret_cast<pthread_cond_t *>(storage_)); }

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

std::wstring wide(const std::string &text, bool utf8)
{
    const UINT page = utf8 ? CP_UTF8 : CP_ACP;
    const int n = MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(n), L'\0');
    if (n > 0)
        MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), &result[0], n);
    return result;
}

namespace {

std::string utf8Of(const wchar_t *text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], n, nullptr, nullptr);
    return result;
}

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
    _setmode(_fileno(stdin), _O_BINARY);
    // The arguments as UTF-8, from the wide-character command line.
    int count = 0;
    wchar_t **wideArgs = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wideArgs == nullptr)
        return;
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

int openList(const std::string &path, bool utf8)
{
    if (path == "-") {
        if (_get_osfhandle(0) == -1) {
            SetLastError(ERROR_INVALID_HANDLE);
            return -1;
        }
        return 0;
    }
    const int fd = _wopen(wide(path, utf8).c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == EACCES ? ERROR_ACCESS_DENIED : GetLastError());
    return fd;
}

long readSome(int fd, void *buffer, size_t size)
{
    const int n = _read(fd, buffer, static_cast<unsigned>(size > 65536 ? 65536 : size));
    if (n < 0 && GetLastError() == 0)
        SetLastError(ERROR_READ_FAULT);
    return n;
}

void closeList(int fd)
{
    if (fd > 0)
        _close(fd);
}

bool isTerminal(int fd) { return _isatty(fd) != 0; }
bool isRegularFile(int fd)
{
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
}
long long tell(int fd) { return _lseeki64(fd, 0, SEEK_CUR); }
bool seek(int fd, long long at) { return _lseeki64(fd, at, SEEK_SET) == at; }

namespace {
std::string fullKey(const std::wstring &path)
{
    wchar_t full[32768];
    const DWORD n = GetFullPathNameW(path.c_str(), 32768, full, nullptr);
    if (n == 0 || n >= 32768)
        return "";
    CharLowerBuffW(full, n);
    for (DWORD i = 0; i < n; ++i)
        if (full[i] == L'/')
            full[i] = L'\\';
    return utf8Of(full);
}
}  // namespace

std::string entryKey(const std::string &path, bool utf8, FolderKeys *) { return fullKey(wide(path, utf8)); }

std::vector<std::string> entryKeys(const std::string &path, bool utf8, FolderKeys *)
{
    std::string key = fullKey(wide(path, utf8));
    return key.empty() ? std::vector<std::string>() : std::vector<std::string>{key};
}

std::string listKey(int fd, const std::string &path, bool utf8)
{
    return path == "-" || !isRegularFile(fd) ? "" : fullKey(wide(path, utf8));
}


bool folderExists(const std::string &folder, bool utf8)
{
    if (folder.empty())
        return true;
    const DWORD attributes = GetFileAttributesW(wide(folder, utf8).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool makeFolders(const std::string &folder, bool utf8)
{
    if (folderExists(folder, utf8))
        return true;
    const std::string above = folderOf(folder);
    if (!above.empty() && above != folder && !makeFolders(above, utf8))
        return false;
    return CreateDirectoryW(wide(folder, utf8).c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

unsigned processors()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

namespace {
struct ThreadStart {
    void (*work)(void *);
    void *context;
};
DWORD WINAPI threadMain(void *start)
{
    const ThreadStart *s = static_cast<const ThreadStart *>(start);
    s->work(s->context);
    return 0;
}
}  // namespace

void wakeThreads() {}

bool runThreads(unsigned count, void (*work)(void *), void *context, void (*meanwhile)(void *), void *other)
{
    ThreadStart start = {work, context};
    HANDLE threads[1024];
    unsigned started = 0;
    while (started < count && started < 1024) {
        threads[started] = CreateThread(nullptr, 0, threadMain, &start, 0, nullptr);
        if (threads[started] == nullptr)
            break;
        ++started;
    }
    // Fewer threads than asked for still do the work.
    if (started > 0)
        meanwhile(other);
    for (unsigned i = 0; i < started; ++i) {
        WaitForSingleObject(threads[i], INFINITE);
        CloseHandle(threads[i]);
    }
    return started > 0;
}

Lock::Lock() { InitializeSRWLock(reinterpret_cast<SRWLOCK *>(storage_)); }
Lock::~Lock() {}
void Lock::acquire() { AcquireSRWLockExclusive(reinterpret_cast<SRWLOCK *>(storage_)); }
void Lock::release() { ReleaseSRWLockExclusive(reinterpret_cast<SRWLOCK *>(storage_)); }

Condition::Condition() { InitializeConditionVariable(reinterpret_cast<CONDITION_VARIABLE *>(storage_)); }
Condition::~Condition() {}
void Condition::wait(Lock &lock, int milliseconds)
{
    SleepConditionVariableSRW(reinterpret_cast<CONDITION_VARIABLE *>(storage_),
                              reinterpret_cast<SRWLOCK *>(lock.storage_),
                              milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds), 0);
}
void Condition::wakeOne() { WakeConditionVariable(reinterpret_cast<CONDITION_VARIABLE *>(storage_)); }
void Condition::wakeAll() { WakeAllConditionVariable(reinterpret_cast<CONDITION_VARIABLE *>(storage_)); }

#endif

}  // namespace sys
