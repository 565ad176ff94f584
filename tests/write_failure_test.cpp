// SPDX-License-Identifier: MIT
// Files that cannot be created or cannot be written whole, provoked for
// real: a file-size limit in a child process, /dev/full, missing directories,
// a FIFO whose reader has left. Each gives its result code and leaves errno
// as the failing system call set it, and a write's SIGXFSZ or SIGPIPE
// neither ends the host nor disturbs its signal state. A host's signal
// handled without SA_RESTART ends an open that waits for a FIFO's reader,
// and does not cut short a write that has begun.
#include "support/child.h"
#include "support/exit_status.h"
#include "support/files.h"
#include "support/layouts.h"
#include "support/library.h"
#include "support/write_parts.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a worker reports of one cut: the limit, the result and how many
// bytes the file kept, and whether they are the start of the complete file.
struct Cut {
    long limit;
    int32_t code;
    long left;
    bool prefix;
};

// In a child process: for every limit from `first` to `last`, fills `path`
// with stale bytes, lowers the file-size limit to `limit`, calls EAN128,
// raises the limit again and reads back what the file kept. Each cut goes to
// `out` as it is made, so a child that a signal ends shows the cut it died
// on. SIGXFSZ stays at its default disposition, which ends the process if
// the library lets the signal through. The soft limit can go back up, to
// the hard limit, so one child makes thousands of cuts: a fork each would
// cost minutes under the sanitizers.
[[noreturn]] void cutInChild(Ean128Function ean128, const std::string &path, int32_t resolution,
                             int32_t fineMode, const std::vector<uint8_t> &complete, long first,
                             long last, int out)
{
    std::signal(SIGXFSZ, SIG_DFL);
    struct rlimit rl;
    if (::getrlimit(RLIMIT_FSIZE, &rl) != 0)
        ::_exit(2);
    const rlim_t unlimited = rl.rlim_max;
    const std::string stale(complete.size() + 100, 'x');  // truncated at the open
    for (long limit = first; limit <= last; ++limit) {
        writeFile(path, stale);
        rl.rlim_cur = rlim_t(limit);
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
            ::_exit(3);
        const int32_t code = ean128(10, EXAMPLE_DATA, path.c_str(), resolution, fineMode);
        rl.rlim_cur = unlimited;
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
            ::_exit(3);
        const std::vector<uint8_t> left = readFile(path);
        const Cut cut = {limit, code, long(left.size()),
                         left.size() <= complete.size() && std::equal(left.begin(), left.end(), complete.begin())};
        if (::write(out, &cut, sizeof cut) != ssize_t(sizeof cut))
            ::_exit(4);
    }
    ::_exit(0);
}

}  // namespace

// Every possible cut: for each limit n from 0 to the file size, the call
// returns the code of the part holding byte n (0 once the whole file fits)
// and leaves exactly the first n bytes of the complete file, in a process
// whose SIGXFSZ would end it.
TEST(WriteFailure, EveryFileSizeLimitGivesTheCodeOfThePartCut)
{
    const Ean128Function ean128 = sharedEan128();
    ASSERT_NE(ean128, nullptr);
    ScratchDir scratch;

    const TestLayout cutLayouts[] = {layouts::STANDARD, layouts::FINE_REDUCED};
    constexpr int WORKERS = 2;  // each takes a contiguous share of the limits
    long tried = 0;
    for (const TestLayout &l : cutLayouts) {
        SCOPED_TRACE(l.name);
        const std::string whole = scratch.path(std::string(l.name) + "-whole.bmp");
        ASSERT_EQ(ean128(10, EXAMPLE_DATA, whole.c_str(), l.resolution, l.fineMode), RESULT_OK);
        const std::vector<uint8_t> complete = readFile(whole);
        const long size = long(complete.size());
        ASSERT_EQ(size, l.fileSize);

        struct Worker { pid_t pid; int in; long first, last; };
        Worker workers[WORKERS];
        for (int w = 0; w < WORKERS; ++w) {
            Worker &worker = workers[w];
            worker.first = (size + 1) * w / WORKERS;
            worker.last = (size + 1) * (w + 1) / WORKERS - 1;
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            // Room for all its reports, so that no worker waits for the test
            // to read another's (if the system refuses, they only wait).
            ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
            worker.pid = ::fork();
            ASSERT_GE(worker.pid, 0);
            if (worker.pid == 0) {
                ::close(fds[0]);
                cutInChild(ean128, scratch.path("cut-" + std::to_string(w) + ".bmp"), l.resolution, l.fineMode,
                           complete, worker.first, worker.last, fds[1]);
            }
            ::close(fds[1]);
            worker.in = fds[0];
        }

        bool failed = false;
        for (const Worker &worker : workers) {
            long next = worker.first;  // the limit the worker is to report next
            Cut cut;
            while (::read(worker.in, &cut, sizeof cut) == ssize_t(sizeof cut)) {
                ++tried;
                if (!failed && (cut.limit != next || cut.code != expectedWriteCode(cut.limit, l.stride, size) ||
                                cut.left != cut.limit || !cut.prefix)) {
                    ADD_FAILURE() << "limit " << cut.limit << ": result " << cut.code << " (expected "
                                  << expectedWriteCode(cut.limit, l.stride, size) << "), " << cut.left << " bytes left"
                                  << (cut.prefix ? "" : ", not the start of the complete file");
                    failed = true;  // one report is enough: the next limits would repeat it
                }
                ++next;
            }
            ::close(worker.in);
            const int status = statusOf(waitForChild(worker.pid, 300));
            if (!failed && (status != 0 || next != worker.last + 1)) {
                ADD_FAILURE() << "the child making cuts " << worker.first << " to " << worker.last
                              << " ended with " << describeStatus(status) << " at limit " << next;
                failed = true;
            }
        }
        if (failed)
            return;
    }
    RecordProperty("limits_tried", std::to_string(tried));
}

// The code, and errno as the failing call left it: errno is set to EDOM
// (which nothing in the call produces) first, so a call that leaves it alone
// is seen.
TEST(WriteFailure, PathsThatCannotBeCreatedOrWrittenKeepTheSystemError)
{
    const Ean128Function ean128 = sharedEan128();
    ASSERT_NE(ean128, nullptr);
    ASSERT_TRUE(fileExists("/dev/full"));
    ScratchDir scratch;
    struct Case { std::string path; int32_t resolution, fineMode; int32_t result; int error; };
    const Case cases[] = {
        {scratch.path("missing/label.bmp"), 300, 0, RESULT_OPEN_FAILED, ENOENT},  // no such directory
        {scratch.dir(), 300, 0, RESULT_OPEN_FAILED, EISDIR},                      // a directory
        {"", 300, 0, RESULT_OPEN_FAILED, ENOENT},                                 // no name at all
        {"/dev/full", 300, 0, RESULT_HEADER_WRITE_FAILED, ENOSPC},                // a full device
        {"/dev/full", 600, 1, RESULT_HEADER_WRITE_FAILED, ENOSPC},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("path '" + c.path + "' at " + std::to_string(c.resolution));
        errno = EDOM;
        EXPECT_EQ(ean128(10, EXAMPLE_DATA, c.path.c_str(), c.resolution, c.fineMode), c.result);
        const int error = errno;
        EXPECT_EQ(error, c.error) << std::strerror(error);
    }
    EXPECT_FALSE(fileExists(scratch.path("missing")));
}

/*---- The host's signals ----*/

namespace {

// How the host has set up the signal the write will raise.
enum class HostSetup { DEFAULT, IGNORED, HANDLER, BLOCKED, BLOCKED_AND_PENDING };

// What a child host saw of one failing call.
struct HostReport {
    int result, error;        // the result code, and errno right after the call
    int handlerRuns;          // how often the host's handler ran
    bool blockedBefore, blockedAfter;
    bool pendingBefore, pendingAfter;
    bool dispositionKept;
};

volatile sig_atomic_t handlerRuns = 0;
void countingHandler(int) { handlerRuns = handlerRuns + 1; }

bool isBlocked(int signal)
{
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

bool isPending(int signal)
{
    sigset_t pending;
    ::sigpending(&pending);
    return sigismember(&pending, signal) == 1;
}

// In the child: sets the host up, makes the failing call and reports.
HostReport callAsHost(Ean128Function ean128, int signal, HostSetup setup, const std::string &path)
{
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = setup == HostSetup::IGNORED ? SIG_IGN : setup == HostSetup::HANDLER ? countingHandler : SIG_DFL;
    ::sigaction(signal, &action, nullptr);
    if (setup == HostSetup::BLOCKED || setup == HostSetup::BLOCKED_AND_PENDING) {
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        ::pthread_sigmask(SIG_BLOCK, &one, nullptr);
    }
    if (setup == HostSetup::BLOCKED_AND_PENDING)
        ::raise(signal);

    HostReport r = {};
    r.blockedBefore = isBlocked(signal);
    r.pendingBefore = isPending(signal);
    if (signal == SIGXFSZ) {
        const struct rlimit rl = {100, 100};  // within the legend rows
        ::setrlimit(RLIMIT_FSIZE, &rl);
    }
    errno = EDOM;
    r.result = ean128(10, EXAMPLE_DATA, path.c_str(), 300, 0);
    r.error = errno;
    r.handlerRuns = handlerRuns;
    r.blockedAfter = isBlocked(signal);
    r.pendingAfter = isPending(signal);
    struct sigaction now = {};
    ::sigaction(signal, nullptr, &now);
    r.dispositionKept = now.sa_handler == action.sa_handler;
    return r;
}

}  // namespace

// A file-size limit (SIGXFSZ) and a FIFO whose reader has left (SIGPIPE),
// each under every way a host may have set the signal up: the host lives on
// and gets the code and errno of the failed write; its handler never runs;
// its mask and dispositions are as they were; a signal it had pending stays
// pending, and the one the write raised does not linger.
TEST(WriteFailure, SignalOfTheFailedWriteNeitherEndsNorDisturbsTheHost)
{
    const Ean128Function ean128 = sharedEan128();
    ASSERT_NE(ean128, nullptr);
    ScratchDir scratch;
    struct Trigger { const char *name; int signal; int32_t result; int error; };
    const Trigger triggers[] = {
        {"file-size limit", SIGXFSZ, RESULT_LEGEND_WRITE_FAILED, EFBIG},
        {"FIFO without reader", SIGPIPE, RESULT_HEADER_WRITE_FAILED, EPIPE},
    };
    struct Setup { const char *name; HostSetup setup; };
    const Setup setups[] = {
        {"default", HostSetup::DEFAULT}, {"ignored", HostSetup::IGNORED}, {"handler", HostSetup::HANDLER},
        {"blocked", HostSetup::BLOCKED}, {"blocked and pending", HostSetup::BLOCKED_AND_PENDING},
    };
    int round = 0;
    for (const Trigger &t : triggers) {
        for (const Setup &s : setups) {
            SCOPED_TRACE(std::string(t.name) + ", signal " + s.name);
            const std::string path = scratch.path("host-" + std::to_string(++round) + ".bmp");
            std::unique_ptr<ReaderLeavingFifo> fifo;
            if (t.signal == SIGPIPE)
                fifo.reset(new ReaderLeavingFifo(path));
            int report[2];
            ASSERT_EQ(::pipe(report), 0);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(report[0]);
                if (fifo)
                    ::close(fifo->fd());
                const HostReport r = callAsHost(ean128, t.signal, s.setup, path);
                ::_exit(::write(report[1], &r, sizeof r) == sizeof r ? 0 : 1);
            }
            ::close(report[1]);
            if (fifo) {
                EXPECT_TRUE(fifo->leaveOnceOpenedBy(pid)) << "the child never opened the FIFO";
            }
            HostReport r = {};
            const bool reported = ::read(report[0], &r, sizeof r) == sizeof r;
            ::close(report[0]);
            const int raw = waitForChild(pid);
            const int status = statusOf(raw);
            if (status != 0 || !reported) {
                ADD_FAILURE() << (status != 0 ? "the host ended with " + describeStatus(status)
                                              : "the host did not report");
                continue;
            }
            EXPECT_EQ(r.result, t.result);
            EXPECT_EQ(r.error, t.error) << std::strerror(r.error);
            EXPECT_EQ(r.handlerRuns, 0);
            EXPECT_TRUE(r.dispositionKept);
            EXPECT_EQ(r.blockedAfter, r.blockedBefore);
            EXPECT_EQ(r.pendingBefore, s.setup == HostSetup::BLOCKED_AND_PENDING);
            EXPECT_EQ(r.pendingAfter, r.pendingBefore);
        }
    }
}

/*---- A signal whose handler does not restart system calls ----*/

namespace {

int alarmNotify = -1;  // the write end of a pipe the handler reports on, or -1

void onAlarm(int)
{
    if (alarmNotify >= 0) {
        const char c = 'A';
        const ssize_t ignored = ::write(alarmNotify, &c, 1);
        (void)ignored;
    }
}

struct InterruptedCall {
    int32_t result;
    int error;
};

// In a child: SIGALRM handled without SA_RESTART, as a host times a call
// out, a timer for a tenth of a second, then the call.
InterruptedCall callUnderAlarm(Ean128Function ean128, const std::string &path, int32_t resolution,
                               int32_t fineMode)
{
    struct sigaction action = {};
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGALRM, &action, nullptr);
    const itimerval timer = {{0, 0}, {0, 100000}};
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    InterruptedCall r;
    r.result = ean128(10, EXAMPLE_DATA, path.c_str(), resolution, fineMode);
    r.error = errno;
    return r;
}

// Runs callUnderAlarm in a child and returns what it reported; `child` runs
// in the child first. False when the child did not end by itself.
template <typename Child>
bool reportOfChild(Ean128Function ean128, const std::string &path, int32_t resolution, int32_t fineMode,
                   Child child, InterruptedCall &r)
{
    int report[2];
    if (::pipe(report) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        child();
        const InterruptedCall c = callUnderAlarm(ean128, path, resolution, fineMode);
        ::_exit(::write(report[1], &c, sizeof c) == sizeof c ? 0 : 1);
    }
    ::close(report[1]);
    const int raw = waitForChild(pid, 30);
    const bool reported = raw >= 0 && statusOf(raw) == 0 && ::read(report[0], &r, sizeof r) == sizeof r;
    ::close(report[0]);
    return reported;
}

}  // namespace

TEST(WriteFailure, SignalWithoutRestartEndsTheWaitForAFifoReader)
{
    // No process ever opens the FIFO for reading: the open waits until the
    // signal ends it, and the call returns 201 with EINTR.
    const Ean128Function ean128 = sharedEan128();
    ASSERT_NE(ean128, nullptr);
    ScratchDir scratch;
    const std::string path = scratch.path("no-reader");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    InterruptedCall r = {};
    ASSERT_TRUE(reportOfChild(ean128, path, 300, 0, [] {}, r)) << "the call went on waiting after the signal";
    EXPECT_EQ(r.result, RESULT_OPEN_FAILED);
    EXPECT_EQ(r.error, EINTR) << std::strerror(r.error);
}

TEST(WriteFailure, WriteInterruptedAfterSomeBytesGoesOnWithTheRest)
{
    // A reader that holds the FIFO open but reads nothing until the signal
    // has come, through a pipe of one page: the write stops after the first
    // page, the signal interrupts it, and the rest must follow once the
    // reader reads.
    const Ean128Function ean128 = sharedEan128();
    ASSERT_NE(ean128, nullptr);
    ScratchDir scratch;
    const std::string reference = scratch.path("reference.bmp");
    ASSERT_EQ(ean128(10, EXAMPLE_DATA, reference.c_str(), 600, 1), RESULT_OK);
    const std::string path = scratch.path("slow-reader");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    int notify[2];
    ASSERT_EQ(::pipe(notify), 0);

    std::vector<uint8_t> received;
    std::thread drain([&] {
        char c;
        if (::read(notify[0], &c, 1) != 1)
            return;  // the child ended without a signal
        ::fcntl(reader, F_SETFL, 0);
        uint8_t chunk[4096];
        ssize_t n;
        while ((n = ::read(reader, chunk, sizeof chunk)) > 0)
            received.insert(received.end(), chunk, chunk + n);
    });
    InterruptedCall r = {};
    const bool reported = reportOfChild(ean128, path, 600, 1, [&] {
        ::close(reader);
        ::close(notify[0]);
        alarmNotify = notify[1];
    }, r);
    ::close(notify[1]);
    drain.join();
    ::close(reader);
    ::close(notify[0]);
    ASSERT_TRUE(reported);
    EXPECT_EQ(r.result, RESULT_OK) << std::strerror(r.error);
    EXPECT_TRUE(received == readFile(reference)) << received.size() << " bytes received";
}
