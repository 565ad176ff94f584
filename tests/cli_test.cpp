// SPDX-License-Identifier: MIT
// The quvin command: exit codes, messages, options, the files it writes,
// write failures that end in a message, and the batch mode.
#include "support/example.h"
#include "support/child.h"
#include "support/exit_status.h"
#include "support/files.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// In a child process: becomes the command with `args` (exit status 121 if
// it cannot be started).
[[noreturn]] void execCommand(const std::vector<std::string> &args)
{
    std::vector<char *> argv = {const_cast<char *>(QUVIN_CLI_PATH)};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(QUVIN_CLI_PATH, argv.data());
    ::_exit(121);
}

struct CliRun {
    int status;  // exit status, or -N when signal N ended the command
    std::string out, err;
};

// How the command is started, beyond its arguments.
struct CliSetup {
    std::string input;                  // file for standard input ("" : /dev/null)
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool stderrToClosedPipe = false;    // stderr a pipe whose reader is gone
    std::function<void(pid_t)> whileRunning;  // called with the pid once started
};

std::string text(const std::string &path)
{
    const std::vector<uint8_t> b = readFile(path);
    return std::string(b.begin(), b.end());
}

// Runs the command in the scratch directory, with SIGPIPE and SIGXFSZ at
// their default dispositions, and collects what it printed.
CliRun runCli(const ScratchDir &scratch, const std::vector<std::string> &args, const CliSetup &setup = {})
{
    const std::string out = scratch.path(".stdout"), err = scratch.path(".stderr");
    int closedPipe[2] = {-1, -1};
    if (setup.stderrToClosedPipe && ::pipe(closedPipe) == 0)
        ::close(closedPipe[0]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit rl = {setup.fileSizeLimit, setup.fileSizeLimit};
        const int in = ::open(setup.input.empty() ? "/dev/null" : setup.input.c_str(), O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = setup.stderrToClosedPipe ? closedPipe[1] : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
            ::chdir(scratch.dir().c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &rl) != 0)
            ::_exit(120);
        execCommand(args);
    }
    if (closedPipe[1] >= 0)
        ::close(closedPipe[1]);
    if (setup.whileRunning)
        setup.whileRunning(pid);
    const int raw = waitForChild(pid);
    return {statusOf(raw), text(out), setup.stderrToClosedPipe ? "" : text(err)};
}

// Runs the command with its stdin, stdout and stderr on a terminal (a pty),
// standard input replaced by `input` when it is open; `whileRunning` runs
// in a thread beside it. Returns what the terminal received.
std::string runOnTerminal(const ScratchDir &scratch, const std::vector<std::string> &args, int input,
                          const std::function<void()> &whileRunning)
{
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if ((input >= 0 && ::dup2(input, 0) < 0) || ::chdir(scratch.dir().c_str()) != 0)
            ::_exit(120);
        execCommand(args);
    }
    if (pid < 0) {
        ADD_FAILURE() << "forkpty: " << std::strerror(errno);
        return "";
    }
    if (input >= 0)
        ::close(input);
    std::thread beside(whileRunning);
    std::string seen;
    char chunk[512];
    // Read until the terminal's other side is gone (EIO on Linux), for a
    // minute at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        struct pollfd p = {master, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::read(master, chunk, sizeof chunk);
        if (n > 0)
            seen.append(chunk, size_t(n));
        else if (!(n < 0 && errno == EINTR))
            break;
    }
    const int raw = waitForChild(pid, 1);
    beside.join();
    ::close(master);
    EXPECT_EQ(statusOf(raw), 0) << seen;
    return seen;
}

const std::string EXAMPLE = EXAMPLE_DATA;

// The example data with `c` at (1-based) position `at`.
std::string exampleWith(size_t at, char c)
{
    std::string d = EXAMPLE;
    d[at - 1] = c;
    return d;
}

const char USAGE_LINE[] = "usage: quvin DATA OUTPUT.bmp [--resolution N] [--fine-mode N]";

}  // namespace

/*---- One label ----*/

TEST(Cli, WritesTheFileSilently)
{
    ScratchDir scratch;
    struct Case { std::vector<std::string> args; std::string file; size_t size; };
    const Case cases[] = {
        {{EXAMPLE, "a.bmp"}, "a.bmp", 3662},
        {{EXAMPLE, "b.bmp", "--resolution", "600", "--fine-mode", "1"}, "b.bmp", 13742},
        {{"--fine-mode=2", "--resolution=600", EXAMPLE, "c.bmp"}, "c.bmp", 13742},
        {{EXAMPLE, "d.bmp", "--resolution", "1200", "--fine-mode", "1"}, "d.bmp", 3662},
        {{"--", EXAMPLE, "-x.bmp"}, "-x.bmp", 3662},               // -- ends the options
        {{"--resolution", "600", "--", EXAMPLE, "--help"}, "--help", 3662},
        {{EXAMPLE, "-"}, "-", 3662},                                // a lone - is an argument
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const CliRun run = runCli(scratch, c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out + run.err, "");
        EXPECT_EQ(readFile(scratch.path(c.file)).size(), c.size);
    }
}

TEST(Cli, HelpAndVersionOnlyAsOptions)
{
    ScratchDir scratch;
    const CliRun version = runCli(scratch, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quvin " QUVIN_VERSION_STRING "\n");
    EXPECT_EQ(QUVIN_VERSION_STRING, std::to_string(QUVIN_VERSION_MAJOR) + "." + std::to_string(QUVIN_VERSION_MINOR) +
                                        "." + std::to_string(QUVIN_VERSION_PATCH));
    for (const char *help : {"-h", "--help"}) {
        const CliRun run = runCli(scratch, {help});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.rfind(USAGE_LINE, 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
    // After --, as DATA: data like any other (2 characters long).
    const CliRun data = runCli(scratch, {"--", "-h", "out.bmp"});
    EXPECT_EQ(data.status, 1);
    EXPECT_EQ(data.out, "");
    EXPECT_NE(data.err.find("DATA is 2 characters long"), std::string::npos) << data.err;
}

// Each refusal and failure: exit 1, nothing on stdout, one line on stderr
// naming the path, the code, its meaning and what exactly was wrong.
TEST(Cli, FailuresNameWhatIsWrong)
{
    ScratchDir scratch;
    struct Case { std::vector<std::string> args; std::string line; };
    const std::string bad102 = "quvin: cannot write out.bmp: error 102 (an argument is not accepted): ";
    const std::string bad110 = "quvin: cannot write out.bmp: error 110 (the data are not valid): ";
    const std::string pair = " are neither two digits nor a pair starting with F, H, P or S";
    const Case cases[] = {
        {{"0123", "out.bmp"}, bad102 + "DATA is 4 characters long, not 41"},
        {{EXAMPLE + "0", "out.bmp"}, bad102 + "DATA is 42 characters long, not 41"},
        {{"", "out.bmp"}, bad102 + "DATA is 0 characters long, not 41"},
        {{EXAMPLE, "out.bmp", "--resolution", "500"}, bad102 + "resolution 500 is not 300, 400, 600 or 1200"},
        {{EXAMPLE, "out.bmp", "--resolution=-300"}, bad102 + "resolution -300 is not 300, 400, 600 or 1200"},
        // The length is checked before the resolution, as the library does.
        {{"12", "out.bmp", "--resolution", "500"}, bad102 + "DATA is 2 characters long, not 41"},
        {{exampleWith(1, 'A'), "out.bmp"}, bad110 + "characters 1 and 2 of DATA (A5)" + pair},
        {{exampleWith(8, 'x'), "out.bmp"}, bad110 + "characters 7 and 8 of DATA (1x)" + pair},
        {{exampleWith(40, ' '), "out.bmp"}, bad110 + "characters 39 and 40 of DATA (5 )" + pair},
        {{exampleWith(40, '\x7f'), "out.bmp"}, bad110 + "characters 39 and 40 of DATA (5\\x7F)" + pair},
        // Pairs starting with F, H, P or S pass whatever follows; the first bad pair is named.
        {{exampleWith(3, 'F').replace(3, 1, "?").replace(10, 1, "Z"), "out.bmp"},
         bad110 + "characters 11 and 12 of DATA (Z0)" + pair},
        {{exampleWith(41, 'A'), "out.bmp"}, bad110 + "character 41 of DATA (A) is neither a digit nor F, H, P or S"},
        {{EXAMPLE, "no/such/dir.bmp"},
         "quvin: cannot create no/such/dir.bmp: error 201 (the file could not be created): No such file or directory"},
        {{EXAMPLE, "."}, "quvin: cannot create .: error 201 (the file could not be created): Is a directory"},
        {{EXAMPLE, "/dev/full"},
         "quvin: cannot write /dev/full: error 202 (the header did not reach the file): No space left on device"},
        {{"--", "-h", "out.bmp"}, bad102 + "DATA is 2 characters long, not 41"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const CliRun run = runCli(scratch, c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.line + "\n");
    }
    EXPECT_FALSE(fileExists(scratch.path("out.bmp")));
}

TEST(Cli, UsageErrorsExitTwoWithTheUsageLine)
{
    ScratchDir scratch;
    struct Case { std::vector<std::string> args; std::string says; };
    const Case cases[] = {
        {{}, "quvin: DATA and OUTPUT.bmp are missing"},
        {{EXAMPLE}, "quvin: OUTPUT.bmp is missing"},
        {{"--", "--help"}, "quvin: OUTPUT.bmp is missing"},
        {{EXAMPLE, "a.bmp", "b.bmp"}, "quvin: unexpected argument 'b.bmp'"},
        {{EXAMPLE, "a.bmp", "--resolution"}, "quvin: option '--resolution' needs a value"},
        {{EXAMPLE, "a.bmp", "--resolution", "high"}, "quvin: --resolution: 'high' is not a whole number"},
        {{EXAMPLE, "a.bmp", "--resolution="}, "quvin: --resolution: '' is not a whole number"},
        {{EXAMPLE, "a.bmp", "--resolution", "6OO"}, "quvin: --resolution: '6OO' is not a whole number"},
        {{EXAMPLE, "a.bmp", "--resolution", "--help"}, "quvin: --resolution: '--help' is not a whole number"},
        {{EXAMPLE, "a.bmp", "--resolution", "2147483648"},
         "quvin: --resolution: 2147483648 is outside the 32-bit range (-2147483648 to 2147483647)"},
        {{EXAMPLE, "a.bmp", "--fine-mode=-2147483649"},
         "quvin: --fine-mode: -2147483649 is outside the 32-bit range (-2147483648 to 2147483647)"},
        {{EXAMPLE, "a.bmp", "--fine-mode", "99999999999999999999"},
         "quvin: --fine-mode: 99999999999999999999 is outside the 32-bit range (-2147483648 to 2147483647)"},
        {{EXAMPLE, "a.bmp", "--colour", "red"}, "quvin: unknown option '--colour'"},
        {{"-x", EXAMPLE, "a.bmp"}, "quvin: unknown option '-x'"},
        {{EXAMPLE, "-resolution", "600", "a.bmp"}, "quvin: unknown option '-resolution'"},
        {{"--help=yes"}, "quvin: option '--help' takes no value"},
        {{"--batch"}, "quvin: option '--batch' needs a value"},
        {{"--batch", "list.txt", EXAMPLE}, "quvin: --batch takes DATA and paths from LIST, not from the command line ('"
                                           + EXAMPLE + "')"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        const CliRun run = runCli(scratch, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.says);
        EXPECT_NE(run.err.find(USAGE_LINE), std::string::npos) << run.err;
    }
    // In range at the edge: the number is taken, and the library refuses it.
    EXPECT_EQ(runCli(scratch, {EXAMPLE, "a.bmp", "--resolution", "2147483647"}).status, 1);
}

// A file-size limit, a FIFO whose reader left and a closed stderr, with the
// signals at their default dispositions: the command ends with exit status 1
// and its message, not by a signal.
TEST(Cli, WriteFailuresEndInAMessageNotASignal)
{
    ScratchDir scratch;
    CliSetup limited;
    limited.fileSizeLimit = 1024;
    const CliRun limit = runCli(scratch, {EXAMPLE, "limited.bmp"}, limited);
    EXPECT_EQ(limit.status, 1);
    EXPECT_EQ(limit.err, "quvin: cannot write limited.bmp: error 203 (a legend row did not reach the file): "
                         "File too large\n");
    EXPECT_EQ(readFile(scratch.path("limited.bmp")).size(), 1024u);

    ReaderLeavingFifo fifo(scratch.path("fifo.bmp"));
    CliSetup leaving;
    leaving.whileRunning = [&](pid_t pid) { EXPECT_TRUE(fifo.leaveOnceOpenedBy(pid)); };
    const CliRun pipe = runCli(scratch, {EXAMPLE, "fifo.bmp"}, leaving);
    EXPECT_EQ(pipe.status, 1);
    EXPECT_EQ(pipe.err, "quvin: cannot write fifo.bmp: error 202 (the header did not reach the file): Broken pipe\n");

    // The message itself meets a pipe without a reader.
    CliSetup closedStderr;
    closedStderr.stderrToClosedPipe = true;
    EXPECT_EQ(runCli(scratch, {"0123", "out.bmp"}, closedStderr).status, 1);
}

/*---- Batch ----*/

namespace {

// The library's file for the example data, as a single run writes it.
std::vector<uint8_t> singleRunFile(const ScratchDir &scratch, const std::string &data, const std::vector<std::string> &options)
{
    std::vector<std::string> args = {data, "single.bmp"};
    args.insert(args.end(), options.begin(), options.end());
    EXPECT_EQ(runCli(scratch, args).status, 0);
    return readFile(scratch.path("single.bmp"));
}

}  // namespace

// Every kind of line: written, skipped, failed and malformed; the batch goes
// on after a failure, reports each with its line number and ends with the
// summary.
TEST(CliBatch, EveryKindOfLine)
{
    ScratchDir scratch;
    ::mkdir(scratch.path("labels").c_str(), 0700);
    const std::string other = exampleWith(1, '0');
    writeFile(scratch.path("list.txt"),
              "# labels for today\n"                                    // 1 comment
              + EXAMPLE + " labels/one.bmp\n"                           // 2
              "\n"                                                      // 3 empty
              + other + "\t \tlabels/two with spaces.bmp\r\n"           // 4 tabs, spaces in the path, CRLF
              + "\r\n"                                                  // 5 empty, from Windows
              + " \t\n"                                                 // 6 blank
              + exampleWith(8, 'x') + " labels/bad.bmp\n"               // 7 bad data
              + EXAMPLE + "\n"                                          // 8 no path
              + EXAMPLE + "   \n"                                       // 9 no path, only blanks
              + " " + EXAMPLE + " labels/indented.bmp\n"                // 10 starts with a blank
              + EXAMPLE + " missing/x.bmp\n"                            // 11 no such folder
              + "0123 labels/short.bmp\n"                               // 12 too short
              + EXAMPLE + " labels/last.bmp");                          // 13 no final line feed
    const CliRun run = runCli(scratch, {"--batch", "list.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "list.txt:7: cannot write labels/bad.bmp: error 110 (the data are not valid): characters 7 and 8 of "
              "DATA (1x) are neither two digits nor a pair starting with F, H, P or S\n"
              "list.txt:8: no path after the data\n"
              "list.txt:9: no path after the data\n"
              "list.txt:10: the line starts with a space or tab, not with DATA\n"
              "list.txt:11: cannot write missing/x.bmp: error 201 (the file could not be created): No such file or "
              "directory\n"
              "list.txt:12: cannot write labels/short.bmp: error 102 (an argument is not accepted): DATA is 4 "
              "characters long, not 41\n"
              "3 written, 6 failed\n");
    const std::vector<uint8_t> example = singleRunFile(scratch, EXAMPLE, {});
    EXPECT_EQ(readFile(scratch.path("labels/one.bmp")), example);
    EXPECT_EQ(readFile(scratch.path("labels/last.bmp")), example);
    EXPECT_EQ(readFile(scratch.path("labels/two with spaces.bmp")), singleRunFile(scratch, other, {}));
    EXPECT_FALSE(fileExists(scratch.path("labels/bad.bmp")));
}

// Standard input, the options for every line, the lines in order (the last
// of two lines for one path wins) and a quiet success but for the summary.
TEST(CliBatch, StandardInputOptionsAndOrder)
{
    ScratchDir scratch;
    const std::string other = exampleWith(41, '9');
    writeFile(scratch.path("list.txt"), EXAMPLE + " a.bmp\n" + EXAMPLE + " same.bmp\n" + other + " same.bmp\n");
    CliSetup fromStdin;
    fromStdin.input = scratch.path("list.txt");
    for (const std::vector<std::string> &options :
         {std::vector<std::string>{}, {"--resolution", "600", "--fine-mode", "1"}, {"--resolution=600", "--fine-mode=2"}}) {
        SCOPED_TRACE(options.empty() ? "defaults" : options[0]);
        std::vector<std::string> args = options;
        args.insert(args.begin(), {"--batch", "-"});
        const CliRun run = runCli(scratch, args, fromStdin);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "3 written, 0 failed\n");
        EXPECT_EQ(readFile(scratch.path("a.bmp")), singleRunFile(scratch, EXAMPLE, options));
        EXPECT_EQ(readFile(scratch.path("same.bmp")), singleRunFile(scratch, other, options));
    }
    writeFile(scratch.path("bad.txt"), "0123 x.bmp\n");
    CliSetup badStdin;
    badStdin.input = scratch.path("bad.txt");
    EXPECT_EQ(runCli(scratch, {"--batch", "-"}, badStdin).err,
              "(standard input):1: cannot write x.bmp: error 102 (an argument is not accepted): DATA is 4 characters "
              "long, not 41\n0 written, 1 failed\n");
}

TEST(CliBatch, ListThatCannotBeReadExitsTwo)
{
    ScratchDir scratch;
    struct Case { std::string list, says; };
    const Case cases[] = {
        {"nope.txt", "quvin: cannot read nope.txt: No such file or directory\n"},
        {".", "quvin: cannot read .: Is a directory\n0 written, 0 failed\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        const CliRun run = runCli(scratch, {"--batch", c.list});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.says);
    }
    writeFile(scratch.path("empty.txt"), "");
    const CliRun empty = runCli(scratch, {"--batch", "empty.txt"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.err, "0 written, 0 failed\n");
}

// The progress line: on a terminal once the batch has run a second, with the
// total when LIST is a file and without it from a pipe; never when stderr is
// not a terminal, nor for a quick batch. A line whose path is a FIFO waits
// there until the test opens the FIFO for reading, 1.3 s later.
TEST(CliBatch, ProgressOnATerminalOnly)
{
    ScratchDir scratch;
    const std::string slowList = EXAMPLE + " a.bmp\n" + EXAMPLE + " slow.bmp\n" + EXAMPLE + " c.bmp\n";
    writeFile(scratch.path("slow.txt"), slowList);
    ASSERT_EQ(::mkfifo(scratch.path("slow.bmp").c_str(), 0600), 0);
    const auto drainFifoLater = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        const int fd = ::open(scratch.path("slow.bmp").c_str(), O_RDONLY);
        char sink[4096];
        while (fd >= 0 && ::read(fd, sink, sizeof sink) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    };

    const std::string fromFile = runOnTerminal(scratch, {"--batch", "slow.txt"}, -1, drainFifoLater);
    EXPECT_NE(fromFile.find("\rquvin: 2 / 3 labels"), std::string::npos) << fromFile;
    EXPECT_NE(fromFile.find("\r\x1b[K3 written, 0 failed"), std::string::npos) << fromFile;

    // From a pipe fed two lines now and one after 1.3 s.
    int feed[2];
    ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);  // the command gets the read end as its stdin, and only that
    const std::string fromPipe = runOnTerminal(scratch, {"--batch", "-"}, feed[0], [&] {
        const std::string first = EXAMPLE + " a.bmp\n" + EXAMPLE + " b.bmp\n", last = EXAMPLE + " c.bmp\n";
        EXPECT_EQ(::write(feed[1], first.data(), first.size()), ssize_t(first.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        EXPECT_EQ(::write(feed[1], last.data(), last.size()), ssize_t(last.size()));
        ::close(feed[1]);
    });
    EXPECT_NE(fromPipe.find("\rquvin: 3 labels"), std::string::npos) << fromPipe;
    EXPECT_EQ(fromPipe.find(" / "), std::string::npos) << fromPipe;

    writeFile(scratch.path("quick.txt"), EXAMPLE + " q.bmp\n");
    EXPECT_EQ(runOnTerminal(scratch, {"--batch", "quick.txt"}, -1, [] {}), "1 written, 0 failed\r\n");

    // Not a terminal: the summary alone, however long the batch takes.
    CliSetup slowNotTerminal;
    slowNotTerminal.whileRunning = [&](pid_t) { drainFifoLater(); };
    const CliRun toFile = runCli(scratch, {"--batch", "slow.txt"}, slowNotTerminal);
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.err, "3 written, 0 failed\n");
}
