// The quvin command: exit codes, messages and the file it writes.
#include "support/example.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/wait.h>

namespace {

struct CliRun { int status; std::string out, err; };

CliRun runCli(const ScratchDir &scratch, const std::string &args)
{
    const std::string out = scratch.path("stdout"), err = scratch.path("stderr");
    const std::string command = "'" QUVIN_CLI_PATH "' " + args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    const auto text = [](const std::string &path) {
        const std::vector<uint8_t> b = readFile(path);
        return std::string(b.begin(), b.end());
    };
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text(out), text(err)};
}

const std::string EXAMPLE = EXAMPLE_DATA;

}  // namespace

TEST(Cli, WritesTheFileSilently)
{
    ScratchDir scratch;
    struct Case { std::string options; size_t size; };
    const Case cases[] = {
        {"", 3662}, {"--resolution 600 --fine-mode 1", 13742}, {"--fine-mode 2 --resolution 600", 13742},
        {"--resolution 1200 --fine-mode 1", 3662},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        const std::string bmp = scratch.path("label.bmp");
        const CliRun run = runCli(scratch, EXAMPLE + " '" + bmp + "' " + c.options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out + run.err, "");
        EXPECT_EQ(readFile(bmp).size(), c.size);
    }
}

TEST(Cli, LibraryErrorsExitOneWithOneLine)
{
    ScratchDir scratch;
    struct Case { std::string args; std::string says; };
    const Case cases[] = {
        {"0123 out.bmp", "error 102"},
        {EXAMPLE + " out.bmp --resolution 500", "error 102"},
        {"A" + EXAMPLE.substr(1) + " out.bmp", "error 110"},
        {EXAMPLE + " '" + scratch.path("no/such/dir.bmp") + "'", "error 201"},
        {EXAMPLE + " /dev/full", "error 202"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun run = runCli(scratch, c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_NE(runCli(scratch, "0123 out.bmp").err.find("41 characters"), std::string::npos);
}

TEST(Cli, UsageErrorsExitTwo)
{
    ScratchDir scratch;
    const std::string cases[] = {
        "", EXAMPLE, EXAMPLE + " a.bmp b.bmp", EXAMPLE + " a.bmp --resolution",
        EXAMPLE + " a.bmp --resolution high", EXAMPLE + " a.bmp --fine-mode 99999999999", EXAMPLE + " a.bmp --colour red",
    };
    for (const std::string &args : cases) {
        SCOPED_TRACE(args);
        const CliRun run = runCli(scratch, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("usage: quvin DATA OUTPUT.bmp"), std::string::npos) << run.err;
    }
    const CliRun help = runCli(scratch, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: quvin"), std::string::npos);
}
