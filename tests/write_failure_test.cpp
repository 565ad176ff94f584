// Files that cannot be created or cannot be written whole, provoked for
// real: a file-size limit in a child process, /dev/full, missing directories,
// a FIFO whose reader has left. Each gives its result code and leaves errno
// as the failing system call set it, and a write's SIGXFSZ or SIGPIPE
// neither ends the host nor disturbs its signal state.
#include "support/child.h"
#include "support/files.h"
#include "support/library.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts EAN128 for the example data in a child process whose files may not
// grow beyond `limit` bytes, with SIGXFSZ at its default disposition (which
// would end the process if the library let the signal through). Returns the
// child's pid.
pid_t startUnderFileLimit(Ean128Function ean128, const std::string &path, int32_t resolution,
                          int32_t fineMode, rlim_t limit)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit rl = {limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
            ::_exit(255);
        ::_exit(ean128(10, EXAMPLE_DATA, path.c_str(), resolution, fineMode));
    }
    return pid;
}

// The child's exit status, -N if signal N ended it, -1 if it did not start.
int statusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? -WTERMSIG(raw) : -1; }

// The child's result code (see statusOf).
int resultOf(pid_t pid)
{
    int raw = 0;
    if (pid < 0 || ::waitpid(pid, &raw, 0) != pid)
        return -1;
    return statusOf(raw);
}

}  // namespace

// Every possible cut: for each limit n from 0 to the file size, the call
// returns the code of the part holding byte n (0 once the whole file fits)
// and leaves exactly the first n bytes of the complete file.
TEST(WriteFailure, EveryFileSizeLimitGivesTheCodeOfThePartCut)
{
    const Ean128Function ean128 = sharedEan128();
    ASSERT_NE(ean128, nullptr);
    ScratchDir scratch;

    struct Layout { const char *name; int32_t resolution, fineMode; long stride; };
    const Layout layouts[] = {{"standard", 300, 0, 40}, {"fine", 600, 1, 152}};
    long tried = 0;
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.name);
        const std::string whole = scratch.path(std::string(l.name) + "-whole.bmp");
        ASSERT_EQ(ean128(10, EXAMPLE_DATA, whole.c_str(), l.resolution, l.fineMode), RESULT_OK);
        const std::vector<uint8_t> complete = readFile(whole);
        const long size = long(complete.size());
        ASSERT_EQ(size, 62 + 90 * l.stride);

        // The parts of the file, first to last.
        const long headerEnd = 62, legendEnd = 62 + 25 * l.stride;
        const auto expectedCode = [&](long limit) {
            return limit < headerEnd ? RESULT_HEADER_WRITE_FAILED
                 : limit < legendEnd ? RESULT_LEGEND_WRITE_FAILED
                 : limit < size      ? RESULT_BAR_WRITE_FAILED
                                     : RESULT_OK;
        };
        // Children run a batch at a time, each on a file of its own.
        constexpr long BATCH = 8;
        const std::string stale(size_t(size) + 100, 'x');  // truncated at the open
        for (long first = 0; first <= size; first += BATCH) {
            const long last = std::min(first + BATCH - 1, size);
            pid_t pids[BATCH];
            for (long limit = first; limit <= last; ++limit) {
                const std::string path = scratch.path("cut-" + std::to_string(limit - first) + ".bmp");
                writeFile(path, stale);
                pids[limit - first] = startUnderFileLimit(ean128, path, l.resolution, l.fineMode, rlim_t(limit));
            }
            bool failed = false;
            for (long limit = first; limit <= last; ++limit, ++tried) {
                const int code = resultOf(pids[limit - first]);
                const std::vector<uint8_t> left = readFile(scratch.path("cut-" + std::to_string(limit - first) + ".bmp"));
                const bool prefix = long(left.size()) == limit && std::equal(left.begin(), left.end(), complete.begin());
                if (!failed && (code != expectedCode(limit) || !prefix)) {
                    ADD_FAILURE() << "limit " << limit << ": result " << code << " (expected " << expectedCode(limit)
                                  << "), " << left.size() << " bytes left"
                                  << (prefix ? "" : ", not the start of the complete file");
                    failed = true;  // one report is enough: the next limits would repeat it
                }
            }
            if (failed)
                return;
        }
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
            const int status = raw < 0 ? -1 : statusOf(raw);
            if (status != 0 || !reported) {
                ADD_FAILURE() << (status < 0 ? "the host was ended by signal " + std::to_string(-status)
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
