// Files that cannot be created or cannot be written whole, provoked for
// real: a file-size limit in a child process, /dev/full, missing directories.
#include "support/files.h"
#include "support/library.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts EAN128 for the example data in a child process whose files may not
// grow beyond `limit` bytes; a write past it fails with EFBIG instead of
// raising SIGXFSZ. Returns the child's pid.
pid_t startUnderFileLimit(Ean128Function ean128, const std::string &path, int32_t resolution,
                          int32_t fineMode, rlim_t limit)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit rl = {limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
            ::_exit(255);
        ::_exit(ean128(10, EXAMPLE_DATA, path.c_str(), resolution, fineMode));
    }
    return pid;
}

// The child's result code, or -1 if it did not start or exit.
int resultOf(pid_t pid)
{
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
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

TEST(WriteFailure, FullDeviceIsNotSuccess)
{
    const Ean128Function ean128 = sharedEan128();
    ASSERT_NE(ean128, nullptr);
    if (!fileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    EXPECT_EQ(ean128(10, EXAMPLE_DATA, "/dev/full", 300, 0), RESULT_HEADER_WRITE_FAILED);
    EXPECT_EQ(ean128(10, EXAMPLE_DATA, "/dev/full", 600, 1), RESULT_HEADER_WRITE_FAILED);
}

TEST(WriteFailure, PathsThatCannotBeCreated)
{
    const Ean128Function ean128 = sharedEan128();
    ASSERT_NE(ean128, nullptr);
    ScratchDir scratch;
    const std::string cases[] = {
        scratch.path("missing/label.bmp"),  // a directory that does not exist
        scratch.dir(),                      // a directory, not a file
        "",                                 // no name at all
    };
    for (const std::string &path : cases) {
        SCOPED_TRACE("path '" + path + "'");
        EXPECT_EQ(ean128(10, EXAMPLE_DATA, path.c_str(), 300, 0), RESULT_OPEN_FAILED);
    }
    EXPECT_FALSE(fileExists(scratch.path("missing")));
}
