// Files that cannot be created or cannot be written whole, provoked for
// real: a file-size limit in a child process, /dev/full, missing directories.
#include "support/files.h"
#include "support/library.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// EAN128 for the example data in a child process whose files may not grow
// beyond `limit` bytes; a write past it fails with EFBIG instead of raising
// SIGXFSZ. Returns the child's result code, or -1 if it did not exit.
int resultUnderFileLimit(Ean128Function ean128, const std::string &path, int32_t resolution,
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
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace

TEST(WriteFailure, FileSizeLimitGivesTheCodeOfThePartCut)
{
    const Ean128Function ean128 = sharedEan128();
    ASSERT_NE(ean128, nullptr);
    ScratchDir scratch;

    struct Layout { const char *name; int32_t resolution, fineMode; long stride; };
    const Layout layouts[] = {{"standard", 300, 0, 40}, {"fine", 600, 1, 152}};
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.name);
        const std::string whole = scratch.path(std::string(l.name) + "-whole.bmp");
        ASSERT_EQ(ean128(10, EXAMPLE_DATA, whole.c_str(), l.resolution, l.fineMode), RESULT_OK);
        const std::vector<uint8_t> complete = readFile(whole);

        const long legendEnd = 62 + 25 * l.stride;
        const long size = long(complete.size());
        struct Cut { long limit; int code; };
        const Cut cuts[] = {
            {0, RESULT_HEADER_WRITE_FAILED}, {1, RESULT_HEADER_WRITE_FAILED}, {61, RESULT_HEADER_WRITE_FAILED},
            {62, RESULT_LEGEND_WRITE_FAILED}, {62 + l.stride, RESULT_LEGEND_WRITE_FAILED},
            {legendEnd - 1, RESULT_LEGEND_WRITE_FAILED},
            {legendEnd, RESULT_BAR_WRITE_FAILED}, {legendEnd + 1, RESULT_BAR_WRITE_FAILED},
            {size - 1, RESULT_BAR_WRITE_FAILED},
            {size, RESULT_OK},  // exactly room for the file
        };
        for (const Cut &cut : cuts) {
            SCOPED_TRACE("limit " + std::to_string(cut.limit));
            const std::string path = scratch.path("cut.bmp");
            writeFile(path, std::string(size_t(size) + 100, 'x'));  // truncated at the open
            EXPECT_EQ(resultUnderFileLimit(ean128, path, l.resolution, l.fineMode, rlim_t(cut.limit)), cut.code);
            const std::vector<uint8_t> left = readFile(path);
            ASSERT_EQ(long(left.size()), cut.limit) << "the file keeps what was written";
            EXPECT_TRUE(std::equal(left.begin(), left.end(), complete.begin()));
        }
    }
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
