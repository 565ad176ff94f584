// SPDX-License-Identifier: MIT
// The quvin command: exit codes, messages, options, the files it writes,
// write failures that end in a message, and the batch mode.
#include "support/example.h"
#include "support/child.h"
#include "support/exit_status.h"
#include "support/files.h"
#include "support/layouts.h"

#include "quvin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <random>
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
    bool closedStdin = false;           // standard input closed (<&-)
    std::string stdoutPath;             // file for standard output ("" : collected)
    int umask = -1;                     // the command's umask (-1 : the test's)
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
        const int o = setup.stdoutPath.empty() ? ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                               : ::open(setup.stdoutPath.c_str(), O_WRONLY);
        const int e = setup.stderrToClosedPipe ? closedPipe[1] : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
            ::chdir(scratch.dir().c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &rl) != 0)
            ::_exit(120);
        if (setup.closedStdin)
            ::close(0);
        if (setup.umask >= 0)
            ::umask(static_cast<mode_t>(setup.umask));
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

const char USAGE_LINE[] = "usage: quvin DATA OUTPUT.bmp [--resolution N] [--fine-mode N] [--mkdir] [--quiet]";

}  // namespace

/*---- One label ----*/

TEST(Cli, WritesTheFileSilently)
{
    ScratchDir scratch;
    struct Case { std::vector<std::string> args; std::string file; long size; };
    const Case cases[] = {
        {{EXAMPLE, "a.bmp"}, "a.bmp", layouts::STANDARD.fileSize},
        {{EXAMPLE, "b.bmp", "--resolution", "600", "--fine-mode", "1"}, "b.bmp", layouts::FINE_REDUCED.fileSize},
        {{"--fine-mode=2", "--resolution=600", EXAMPLE, "c.bmp"}, "c.bmp", layouts::FINE.fileSize},
        {{EXAMPLE, "d.bmp", "--resolution", "600", "--fine-mode", "0", "--quiet"}, "d.bmp", layouts::STANDARD.fileSize},
        {{"--", EXAMPLE, "-x.bmp"}, "-x.bmp", layouts::STANDARD.fileSize},  // -- ends the options
        {{"--resolution", "600", "--", EXAMPLE, "--help"}, "--help", layouts::STANDARD.fileSize},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const CliRun run = runCli(scratch, c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out + run.err, "");
        EXPECT_EQ(long(readFile(scratch.path(c.file)).size()), c.size);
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
    // Output that does not reach stdout is a failure, with the reason.
    CliSetup full;
    full.stdoutPath = "/dev/full";
    for (const char *what : {"help", "version"}) {
        const CliRun run = runCli(scratch, {std::string("--") + what}, full);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("quvin: cannot write the ") + what + ": No space left on device\n");
    }
    // After --, as DATA: data like any other (2 characters long).
    const CliRun data = runCli(scratch, {"--", "-h", "out.bmp"});
    EXPECT_EQ(data.status, 1);
    EXPECT_EQ(data.out, "");
    EXPECT_NE(data.err.find("DATA is 2 characters long"), std::string::npos) << data.err;
}

// Each refusal and failure: exit 1, nothing on stdout, one line on stderr.
// The data and the resolution are named for what is wrong with them, with
// the code and its meaning; a file error names the path, the code, its
// meaning and the system's reason.
TEST(Cli, FailuresNameWhatIsWrong)
{
    ScratchDir scratch;
    struct Case { std::vector<std::string> args; std::string line; };
    const std::string bad102 = " (error 102: an argument is not accepted)";
    const std::string bad110 = " are not two digits (error 110: a data pair is not two digits)";
    const std::string whole = "; DATA is the 41 digits after (91), without the check digit: quvin adds the (91) and "
                              "the check digit";
    const Case cases[] = {
        {{"0123", "out.bmp"}, "quvin: DATA is 4 characters long, not 41" + bad102},
        {{EXAMPLE + "01", "out.bmp"}, "quvin: DATA is 43 characters long, not 41" + bad102},
        {{"", "out.bmp"}, "quvin: DATA is 0 characters long, not 41" + bad102},
        // The whole element string, or the data with a check digit, pasted as DATA.
        {{"(91)" + EXAMPLE + "7", "out.bmp"}, "quvin: DATA is 46 characters long, not 41" + whole + bad102},
        {{"91" + EXAMPLE + "7", "out.bmp"}, "quvin: DATA is 44 characters long, not 41" + whole + bad102},
        {{EXAMPLE + "7", "out.bmp"}, "quvin: DATA is 42 characters long, not 41" + whole + bad102},
        {{EXAMPLE, "out.bmp", "--resolution", "500"}, "quvin: resolution 500 is not 300, 400, 600 or 1200" + bad102},
        {{EXAMPLE, "out.bmp", "--resolution=-300"}, "quvin: resolution -300 is not 300, 400, 600 or 1200" + bad102},
        {{exampleWith(1, 'A'), "out.bmp"}, "quvin: characters 1 and 2 of DATA (A5)" + bad110},
        {{exampleWith(8, 'x'), "out.bmp"}, "quvin: characters 7 and 8 of DATA (1x)" + bad110},
        {{exampleWith(40, ' '), "out.bmp"}, "quvin: characters 39 and 40 of DATA (5 )" + bad110},
        {{exampleWith(40, '\x7f'), "out.bmp"}, "quvin: characters 39 and 40 of DATA (5\\x7F)" + bad110},
        // The first pair that is not two digits is named.
        {{exampleWith(12, 'A').replace(29, 1, "Z"), "out.bmp"}, "quvin: characters 11 and 12 of DATA (4A)" + bad110},
        {{exampleWith(41, 'A'), "out.bmp"},
         "quvin: character 41 of DATA (A) is not a digit (error 110: a data pair is not two digits)"},
        {{EXAMPLE, "no/such/dir.bmp"},
         "quvin: cannot create no/such/dir.bmp: error 201 (the file could not be created): No such file or directory "
         "(the folder no/such does not exist; --mkdir creates it)"},
        {{EXAMPLE, "."}, "quvin: cannot create .: error 201 (the file could not be created): Is a directory"},
        {{EXAMPLE, "/dev/full"},
         "quvin: cannot write /dev/full: error 202 (the header did not reach the file): No space left on device"},
        {{"--", "-h", "out.bmp"}, "quvin: DATA is 2 characters long, not 41" + bad102},
        // Paths are shown escaped: a terminal prints them and obeys none of them.
        {{EXAMPLE, "no/x\x1b[2J\r.bmp"},
         "quvin: cannot create no/x\\x1B[2J\\r.bmp: error 201 (the file could not be created): No such file or "
         "directory (the folder no does not exist; --mkdir creates it)"},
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

// Options that change nothing, and a path that names another image format,
// give a note on stderr (not an error), which --quiet leaves out.
TEST(Cli, NotesForWhatChangesNothing)
{
    ScratchDir scratch;
    struct Case { std::vector<std::string> args; std::string notes; };
    const std::string standard = " gives the 300-pixel image, as 300 does; only 600 offers the 1200-pixel image\n";
    const Case cases[] = {
        {{EXAMPLE, "a.bmp", "--resolution", "400"}, "quvin: note: resolution 400" + standard},
        {{EXAMPLE, "a.bmp", "--resolution", "1200"}, "quvin: note: resolution 1200" + standard},
        {{EXAMPLE, "a.bmp", "--fine-mode", "1"},
         "quvin: note: --fine-mode 1 does nothing at resolution 300; it applies at resolution 600 only\n"},
        {{EXAMPLE, "a.PNG"}, "quvin: note: a.PNG gets a BMP image whatever its name says\n"},
        {{EXAMPLE, "a.bmp", "--resolution", "600", "--fine-mode", "1"}, ""},
        {{EXAMPLE, "a.bmp", "--resolution", "1200", "--fine-mode", "1", "--quiet"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notes);
        const CliRun run = runCli(scratch, c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.notes);
    }
}

// --mkdir makes the missing folders of the path; what cannot be made is
// said, and nothing is written.
TEST(Cli, MkdirMakesMissingFolders)
{
    ScratchDir scratch;
    const CliRun made = runCli(scratch, {EXAMPLE, "new/deeper/a.bmp", "--mkdir"});
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(long(readFile(scratch.path("new/deeper/a.bmp")).size()), layouts::STANDARD.fileSize);
    writeFile(scratch.path("plain"), "x");
    const CliRun blocked = runCli(scratch, {EXAMPLE, "plain/sub/a.bmp", "--mkdir"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err, "quvin: cannot create the folder plain/sub for plain/sub/a.bmp: Not a directory\n");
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
        {{"--batch="}, "quvin: option '--batch' needs a file name, or - for standard input"},
        {{"-h=x"}, "quvin: unknown option '-h=x'"},
        {{"--batch", "list.txt", EXAMPLE}, "quvin: --batch takes DATA and paths from LIST, not from the command line ('"
                                           + EXAMPLE + "')"},
        {{"--batch", "list.txt", "--jobs", "-1"}, "quvin: --jobs: -1 is not 0 to 1024"},
        {{"--batch", "list.txt", "--jobs", "many"}, "quvin: --jobs: 'many' is not a whole number"},
        {{EXAMPLE, "a.bmp", "--jobs", "2"}, "quvin: --jobs goes with --batch"},
        {{"--quiet=yes"}, "quvin: option '--quiet' takes no value"},
        {{"--batch", "list.txt", "--colour\x1b"}, "quvin: unknown option '--colour\\x1B'"},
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
    // The cut label never takes the name asked for, and leaves nothing behind.
    EXPECT_FALSE(fileExists(scratch.path("limited.bmp")));
    EXPECT_EQ(entriesOf(scratch.dir()), (std::vector<std::string>{".stderr", ".stdout"}));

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
              + EXAMPLE + ",labels/comma.bmp\n"                         // 13 a comma list
              + EXAMPLE + ";labels/semicolon and space.bmp\n"           // 14 a semicolon list
              + EXAMPLE + " labels/x\x1b]0;\a\r\n"                      // 15 escapes in the path
              + "\xEF\xBB\xBF" + EXAMPLE + " labels/joined.bmp\n"        // 16 a byte order mark inside
              + EXAMPLE + " labels/\xEF\xBB\xBFmark.bmp\n"                // 17 one in the path is the path's
              + EXAMPLE + " labels/last.bmp");                          // 18 no final line feed
    const CliRun run = runCli(scratch, {"--batch", "list.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "list.txt:7: characters 7 and 8 of DATA (1x) are not two digits (error 110: a data pair is not two "
              "digits)\n"
              "list.txt:8: no path after the data\n"
              "list.txt:9: no path after the data\n"
              "list.txt:10: the line starts with a space or tab, not with DATA\n"
              "list.txt:12: DATA is 4 characters long, not 41 (error 102: an argument is not accepted)\n"
              "list.txt:13: no path after the data: DATA and the path are separated by spaces or tabs, not by ','\n"
              "list.txt:14: no path after the data: DATA and the path are separated by spaces or tabs, not by ';'\n"
              "list.txt:16: DATA holds a byte order mark (U+FEFF), as where two lists were joined\n"
              "list.txt:11: the folder missing does not exist: 1 line not written, the first missing/x.bmp (error "
              "201: the file could not be created; --mkdir creates missing folders)\n"
              "5 written, 9 failed\n");
    const std::vector<uint8_t> example = singleRunFile(scratch, EXAMPLE, {});
    EXPECT_EQ(readFile(scratch.path("labels/one.bmp")), example);
    EXPECT_EQ(readFile(scratch.path("labels/last.bmp")), example);
    EXPECT_EQ(readFile(scratch.path("labels/x\x1b]0;\a")), example);
    EXPECT_EQ(readFile(scratch.path("labels/\xEF\xBB\xBFmark.bmp")), example);
    EXPECT_EQ(readFile(scratch.path("labels/two with spaces.bmp")), singleRunFile(scratch, other, {}));
    EXPECT_EQ(entriesOf(scratch.path("labels")),
              (std::vector<std::string>{"last.bmp", "one.bmp", "two with spaces.bmp", "x\x1b]0;\a",
                                        "\xEF\xBB\xBFmark.bmp"}));
}

// Standard input, the options for every line, and a quiet success but for
// the summary.
TEST(CliBatch, StandardInputAndOptions)
{
    ScratchDir scratch;
    const std::string other = exampleWith(41, '9');
    writeFile(scratch.path("list.txt"), EXAMPLE + " a.bmp\n" + other + " b.bmp\n");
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
        EXPECT_EQ(run.err, "2 written, 0 failed\n");
        EXPECT_EQ(readFile(scratch.path("a.bmp")), singleRunFile(scratch, EXAMPLE, options));
        EXPECT_EQ(readFile(scratch.path("b.bmp")), singleRunFile(scratch, other, options));
    }
    writeFile(scratch.path("bad.txt"), "0123 x.bmp\n");
    CliSetup badStdin;
    badStdin.input = scratch.path("bad.txt");
    EXPECT_EQ(runCli(scratch, {"--batch", "-"}, badStdin).err,
              "(standard input):1: DATA is 4 characters long, not 41 (error 102: an argument is not accepted)\n"
              "0 written, 1 failed\n");
    // A resolution the library refuses is said once, before any line.
    const CliRun refused = runCli(scratch, {"--batch", "list.txt", "--resolution", "500"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "quvin: resolution 500 is not 300, 400, 600 or 1200 (error 102: an argument is not accepted)\n");
}

namespace {

// The three lines "a.bmp", "b é.bmp" and "ラベル.bmp" in UTF-8, each line ended
// by `end`.
std::string threeLines(const std::string &end)
{
    return EXAMPLE + " a.bmp" + end + exampleWith(41, '1') + " b \xC3\xA9.bmp" + end + exampleWith(41, '2') +
           " \xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB.bmp" + end;
}

// `utf8` (BMP characters only) as UTF-16, little- or big-endian, with its
// byte order mark.
std::string utf16(const std::string &utf8, bool little)
{
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        unsigned code;
        if (b < 0x80) {
            code = b;
            i += 1;
        } else if (b < 0xE0) {
            code = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            i += 2;
        } else {
            code = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            i += 3;
        }
        const char high = static_cast<char>(code >> 8), low = static_cast<char>(code & 0xFF);
        out += little ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

}  // namespace

// Lists as editors, spreadsheets and shells save them: every line end, a
// byte order mark, UTF-16 of either order, blanks at the ends of lines.
// Each gives the same three files under exactly their names.
TEST(CliBatch, ListsAsPeopleSaveThem)
{
    ScratchDir reference;
    const std::vector<uint8_t> expected[] = {singleRunFile(reference, EXAMPLE, {}),
                                             singleRunFile(reference, exampleWith(41, '1'), {}),
                                             singleRunFile(reference, exampleWith(41, '2'), {})};
    const char *const names[] = {"a.bmp", "b \xC3\xA9.bmp", "\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB.bmp"};
    // `trickled`: read from a pipe that gives the first bytes one a read,
    // so that a byte order mark comes in parts.
    struct Case { std::string name, list; bool trickled = false; };
    const Case cases[] = {
        {"LF", threeLines("\n")},
        {"CRLF", threeLines("\r\n")},
        {"CR alone", threeLines("\r")},
        {"mixed, no end on the last", EXAMPLE + " a.bmp\r" + exampleWith(41, '1') + " b \xC3\xA9.bmp\r\n" +
                                          exampleWith(41, '2') + " \xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB.bmp"},
        {"UTF-8 mark, comment first", "\xEF\xBB\xBF# today\n" + threeLines("\r\n")},
        {"UTF-8 mark", "\xEF\xBB\xBF" + threeLines("\n")},
        {"UTF-16LE", utf16("# today\r\n" + threeLines("\r\n"), true)},
        {"UTF-16BE", utf16(threeLines("\n"), false)},
        {"UTF-8 mark, trickled", "\xEF\xBB\xBF" + threeLines("\n"), true},
        {"UTF-16LE, trickled", utf16(threeLines("\n"), true), true},
        {"UTF-16BE, trickled", utf16(threeLines("\n"), false), true},
        {"blanks at the ends", EXAMPLE + " a.bmp  \t\n" + exampleWith(41, '1') + "\tb \xC3\xA9.bmp \r\n" +
                                   exampleWith(41, '2') + " \xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB.bmp\t\r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        CliSetup setup;
        if (c.trickled) {
            ASSERT_EQ(::mkfifo(scratch.path("list.txt").c_str(), 0600), 0);
            setup.input = scratch.path("list.txt");
            setup.whileRunning = [&](pid_t) {
                const int fd = ::open(setup.input.c_str(), O_WRONLY);
                for (size_t at = 0; at < c.list.size(); at += at < 4 ? 1 : c.list.size()) {
                    EXPECT_GT(::write(fd, c.list.data() + at, at < 4 ? 1 : c.list.size() - at), 0);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                ::close(fd);
            };
        } else {
            writeFile(scratch.path("list.txt"), c.list);
        }
        const CliRun run = runCli(scratch, {"--batch", c.trickled ? "-" : "list.txt"}, setup);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "3 written, 0 failed\n");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(readFile(scratch.path(names[i])), expected[i]) << names[i];
        EXPECT_EQ(entriesOf(scratch.dir()).size(), 6u);  // the list, 3 labels, .stdout, .stderr
    }
    // A name outside the BMP: a surrogate pair in UTF-16, four bytes in UTF-8.
    {
        ScratchDir scratch;
        writeFile(scratch.path("list.txt"), utf16(EXAMPLE + " ", true) + std::string("\x3D\xD8\xE6\xDC.\0b\0", 8));
        EXPECT_EQ(runCli(scratch, {"--batch", "list.txt"}).err, "1 written, 0 failed\n");
        EXPECT_EQ(readFile(scratch.path("\xF0\x9F\x93\xA6.b")), expected[0]);
    }
    ScratchDir scratch;
    writeFile(scratch.path("list.txt"), "\xFF\xFE" + std::string("9\0 \0\x00\xDC.\0\n\0", 10) + std::string("\0\0\n\0", 4));
    EXPECT_EQ(runCli(scratch, {"--batch", "list.txt"}).err,
              "list.txt:1: the line is not valid UTF-16\nlist.txt:2: the line holds a NUL byte\n0 written, 2 failed\n");
}

// A line whose path is the list itself, or a file an earlier line writes
// (however the path is spelled), fails and names the earlier line; the
// others are written.
TEST(CliBatch, TheListAndOneFileTwiceAreRefused)
{
    ScratchDir scratch;
    ::mkdir(scratch.path("dir").c_str(), 0700);
    ASSERT_EQ(::symlink("dir", scratch.path("link").c_str()), 0);
    const std::string second = exampleWith(41, '9');
    const std::string list = EXAMPLE + " same.bmp\n" + EXAMPLE + " list.txt\n" + second + " ./same.bmp\n" + EXAMPLE +
                             " dir/x.bmp\n" + second + " link/../dir/./x.bmp\n" + second + " link/x.bmp\n" + EXAMPLE +
                             " ./list.txt\n" + EXAMPLE + " other.bmp\n" + exampleWith(41, 'X') + " again.bmp\n" +
                             EXAMPLE + " again.bmp\n";
    writeFile(scratch.path("list.txt"), list);
    for (const char *jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const CliRun run = runCli(scratch, {"--batch", "list.txt", "--jobs", jobs});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "list.txt:2: list.txt is the list itself: not overwritten\n"
                           "list.txt:3: ./same.bmp is the file of line 1 already: not written twice\n"
                           "list.txt:5: link/../dir/./x.bmp is the file of line 4 already: not written twice\n"
                           "list.txt:6: link/x.bmp is the file of line 4 already: not written twice\n"
                           "list.txt:7: ./list.txt is the list itself: not overwritten\n"
                           "list.txt:9: character 41 of DATA (X) is not a digit (error 110: a data pair is not two "
                           "digits)\n"
                           "4 written, 6 failed\n");
        EXPECT_EQ(text(scratch.path("list.txt")), list);
        // A line that failed leaves its file to a later line.
        EXPECT_EQ(readFile(scratch.path("again.bmp")), singleRunFile(scratch, EXAMPLE, {}));
        EXPECT_EQ(readFile(scratch.path("same.bmp")), singleRunFile(scratch, EXAMPLE, {}));
    }
    // A file that exists, named again through a link to it or a second hard
    // link; a link to a file an earlier line replaces (which gives it a new
    // inode), or to a name no file has yet.
    writeFile(scratch.path("dir/kept.bmp"), "old label");
    ASSERT_EQ(::link(scratch.path("dir/kept.bmp").c_str(), scratch.path("dir/second.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("dir/kept.bmp", scratch.path("alias.bmp").c_str()), 0);
    writeFile(scratch.path("one.bmp"), "old label");
    ASSERT_EQ(::symlink("one.bmp", scratch.path("to-one.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("../dir/later.bmp", scratch.path("dir/to-later.bmp").c_str()), 0);
    writeFile(scratch.path("links.txt"), EXAMPLE + " dir/kept.bmp\n" + EXAMPLE + " dir/second.bmp\n" + EXAMPLE +
                                             " alias.bmp\n" + EXAMPLE + " one.bmp\n" + EXAMPLE + " to-one.bmp\n" +
                                             EXAMPLE + " dir/to-later.bmp\n" + EXAMPLE + " link/later.bmp\n");
    for (const char *jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        ASSERT_EQ(::unlink(scratch.path("dir/later.bmp").c_str()) == 0 || errno == ENOENT, true);
        EXPECT_EQ(runCli(scratch, {"--batch", "links.txt", "--jobs", jobs}).err,
                  "links.txt:2: dir/second.bmp is the file of line 1 already: not written twice\n"
                  "links.txt:3: alias.bmp is the file of line 1 already: not written twice\n"
                  "links.txt:5: to-one.bmp is the file of line 4 already: not written twice\n"
                  "links.txt:7: link/later.bmp is the file of line 6 already: not written twice\n"
                  "3 written, 4 failed\n");
    }
    // A line whose label did not reach its file leaves the file to a later line.
    ASSERT_EQ(::symlink("/dev/full", scratch.path("full.bmp").c_str()), 0);
    writeFile(scratch.path("full.txt"), EXAMPLE + " full.bmp\n" + EXAMPLE + " ./full.bmp\n");
    const std::string noSpace = ": error 202 (the header did not reach the file): No space left on device\n";
    for (const char *jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        EXPECT_EQ(runCli(scratch, {"--batch", "full.txt", "--jobs", jobs}).err,
                  "full.txt:1: cannot write full.bmp" + noSpace + "full.txt:2: cannot write ./full.bmp" + noSpace +
                      "0 written, 2 failed\n");
    }
    // The list as standard input is the list too.
    writeFile(scratch.path("self.txt"), EXAMPLE + " self.txt\n");
    CliSetup fromStdin;
    fromStdin.input = scratch.path("self.txt");
    EXPECT_EQ(runCli(scratch, {"--batch", "-"}, fromStdin).err,
              "(standard input):1: self.txt is the list itself: not overwritten\n0 written, 1 failed\n");
}

// A label replaces its file only once complete: the permission bits (and,
// as root, the owner) of the file it replaces carry over, a new file gets
// the umask's mode, a link stays a link and its file is written in place,
// and after a failed write the old file is as it was, with no temporary
// left beside it. What is not a regular file is written directly.
TEST(CliBatch, ReplacingAFile)
{
    ScratchDir scratch;
    const std::vector<uint8_t> fine = singleRunFile(scratch, EXAMPLE, {"--resolution", "600", "--fine-mode", "1"});
    const std::vector<uint8_t> standard = singleRunFile(scratch, EXAMPLE, {});
    writeFile(scratch.path("old.bmp"), "old label");
    ASSERT_EQ(::chmod(scratch.path("old.bmp").c_str(), 0604), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(scratch.path("old.bmp").c_str(), 1234, 4321), 0);
    }
    writeFile(scratch.path("target.bmp"), "pointed to");
    ASSERT_EQ(::symlink("target.bmp", scratch.path("link.bmp").c_str()), 0);
    writeFile(scratch.path("list.txt"), EXAMPLE + " old.bmp\n" + EXAMPLE + " new.bmp\n" + EXAMPLE + " link.bmp\n");
    CliSetup umask027;
    umask027.umask = 027;
    const CliRun run = runCli(scratch, {"--batch", "list.txt"}, umask027);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "3 written, 0 failed\n");
    struct stat st;
    ASSERT_EQ(::stat(scratch.path("old.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 4321u);
    }
    ASSERT_EQ(::stat(scratch.path("new.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::lstat(scratch.path("link.bmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(scratch.path("target.bmp")), standard);
    EXPECT_EQ(readFile(scratch.path("old.bmp")), standard);

    // A rewrite that cannot be completed (a file-size limit: the fine label
    // is 13,742 bytes) leaves the old label as it was.
    writeFile(scratch.path("rewrite.txt"), EXAMPLE + " old.bmp\n" + EXAMPLE + " link.bmp\n");
    CliSetup limited;
    limited.fileSizeLimit = 8192;
    const CliRun cut = runCli(scratch, {"--batch", "rewrite.txt", "--resolution", "600", "--fine-mode", "1"}, limited);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "rewrite.txt:1: cannot write old.bmp: error 204 (a bar row did not reach the file, or closing it "
                       "failed): File too large\n"
                       "rewrite.txt:2: cannot write link.bmp: error 204 (a bar row did not reach the file, or closing "
                       "it failed): File too large\n0 written, 2 failed\n");
    EXPECT_EQ(readFile(scratch.path("old.bmp")), standard);
    EXPECT_EQ(readFile(scratch.path("target.bmp")), standard);
    EXPECT_EQ(entriesOf(scratch.dir()),
              (std::vector<std::string>{".stderr", ".stdout", "link.bmp", "list.txt", "new.bmp", "old.bmp",
                                        "rewrite.txt", "single.bmp", "target.bmp"}));
    EXPECT_EQ(runCli(scratch, {"--batch", "rewrite.txt", "--resolution", "600", "--fine-mode", "1"}).status, 0);
    EXPECT_EQ(readFile(scratch.path("old.bmp")), fine);

    // Standard output is written, not replaced.
    const CliRun toStdout = runCli(scratch, {EXAMPLE, "/dev/stdout"});
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_TRUE(toStdout.out == std::string(standard.begin(), standard.end()));
}

// A missing folder is said once, with the number of lines it stops;
// --mkdir makes it. --quiet leaves out the summary and the notes, never a
// failure.
TEST(CliBatch, MissingFoldersOnceAndMkdir)
{
    ScratchDir scratch;
    std::string list;
    for (int i = 0; i < 50; ++i)
        list += EXAMPLE + " out/" + std::to_string(i) + ".bmp\n" + EXAMPLE + " other/deeper/" + std::to_string(i) +
                ".png\n";
    writeFile(scratch.path("list.txt"), list);
    const CliRun missing = runCli(scratch, {"--batch", "list.txt"});
    EXPECT_EQ(missing.status, 1);
    const std::string folders =
        "list.txt:1: the folder out does not exist: 50 lines not written, the first out/0.bmp (error 201: the file "
        "could not be created; --mkdir creates missing folders)\n"
        "list.txt:2: the folder other/deeper does not exist: 50 lines not written, the first other/deeper/0.png "
        "(error 201: the file could not be created; --mkdir creates missing folders)\n";
    const std::string pngNote = "quvin: note: list.txt:2: other/deeper/0.png gets a BMP image whatever its name says "
                                "(noted once for the list)\n";
    EXPECT_EQ(missing.err, pngNote + folders + "0 written, 100 failed\n");
    const CliRun quiet = runCli(scratch, {"--batch", "list.txt", "--quiet", "--jobs", "2"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err, folders);

    const CliRun made = runCli(scratch, {"--batch", "list.txt", "--mkdir", "--resolution", "400"});
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(made.err, "quvin: note: resolution 400 gives the 300-pixel image, as 300 does; only 600 offers the "
                        "1200-pixel image\n" + pngNote + "100 written, 0 failed\n");
    EXPECT_EQ(entriesOf(scratch.path("out")).size(), 50u);
    EXPECT_EQ(entriesOf(scratch.path("other/deeper")).size(), 50u);
    EXPECT_EQ(runCli(scratch, {"--batch", "list.txt", "--mkdir", "--quiet", "--resolution", "400"}).err, "");

    writeFile(scratch.path("plain"), "");
    writeFile(scratch.path("blocked.txt"), EXAMPLE + " plain/x.bmp\n");
    EXPECT_EQ(runCli(scratch, {"--batch", "blocked.txt", "--mkdir"}).err,
              "blocked.txt:1: cannot create the folder plain for plain/x.bmp: Not a directory\n0 written, 1 failed\n");
}

TEST(CliBatch, ListThatCannotBeReadExitsTwo)
{
    ScratchDir scratch;
    struct Case { std::string list, says; };
    const Case cases[] = {
        {"nope.txt", "quvin: cannot read nope.txt: No such file or directory\n"},
        {".", "quvin: cannot read .: Is a directory\n0 written, 0 failed\n"},
        {"-", "quvin: cannot read standard input: Bad file descriptor\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        CliSetup closed;
        closed.closedStdin = true;
        const CliRun run = runCli(scratch, {"--batch", c.list}, closed);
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

    for (const char *jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        const std::string fromFile = runOnTerminal(scratch, {"--batch", "slow.txt", "--jobs", jobs}, -1, drainFifoLater);
        EXPECT_NE(fromFile.find("\rquvin: 2 / 3 labels"), std::string::npos) << fromFile;
        EXPECT_NE(fromFile.find("\r\x1b[K3 written, 0 failed"), std::string::npos) << fromFile;
    }
    // --quiet: neither progress nor summary.
    EXPECT_EQ(runOnTerminal(scratch, {"--batch", "slow.txt", "--quiet"}, -1, drainFifoLater), "");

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

/*---- Interruptions ----*/

namespace {

// How one interrupted batch left its files.
struct Interrupted {
    int status = 0;
    long written = -1, interruptedAt = -1;  // from the summary
    bool summary = false;
};

// The summary "N written, M failed[, interrupted at line K]" at the end of `err`.
Interrupted summaryOf(const CliRun &run)
{
    Interrupted r;
    r.status = run.status;
    const size_t start = run.err.rfind('\n', run.err.size() >= 2 ? run.err.size() - 2 : 0);
    const std::string last = run.err.substr(start == std::string::npos ? 0 : start + 1);
    long failed = 0, at = 0;
    if (std::sscanf(last.c_str(), "%ld written, %ld failed, interrupted at line %ld", &r.written, &failed, &at) == 3)
        r.interruptedAt = at;
    r.summary = r.written >= 0 && failed == 0;
    return r;
}

// A batch of `lines` fine labels over files that hold other content (the
// even lines) or do not exist yet (the odd ones), ended by `signal` after a
// random moment. Checks that every path asked for holds its old content or
// the complete new label, that no temporary is left, and that the summary
// says where the batch stopped.
void interruptOnce(const ScratchDir &scratch, int lines, int folders, int signal, const std::string &jobs,
                   std::mt19937 &random, const std::vector<uint8_t> &label, int &midway)
{
    // Label i in out/, or with folders out/0/, out/1/, ... in turn.
    const auto name = [folders](int i) {
        return "out/" + (folders > 1 ? std::to_string(i % folders) + "/" : "") + std::to_string(i) + ".bmp";
    };
    std::string list;
    for (int i = 0; i < lines; ++i) {
        const std::string path = scratch.path(name(i));
        if (i % 2 == 0)
            writeFile(path, "old " + std::to_string(i));
        else
            ::unlink(path.c_str());
        list += EXAMPLE + " " + name(i) + "\n";
    }
    writeFile(scratch.path("list.txt"), list);
    // The moment: most often once label K is complete (K at random in the
    // first five sixths of the batch), then up to 300 us more, so that
    // the signal finds the batch midway however fast the machine; every
    // fourth time after a random delay from the start, which may come
    // before the command has set its handlers.
    const bool fromStart = std::uniform_int_distribution<int>(0, 3)(random) == 0;
    const int after = std::uniform_int_distribution<int>(0, lines * 5 / 6)(random);
    const int delayMicroseconds = std::uniform_int_distribution<int>(0, fromStart ? 12000 : 300)(random);
    const size_t labelSize = label.size();
    CliSetup setup;
    setup.whileRunning = [&](pid_t pid) {
        const std::string awaited = scratch.path(name(after));
        // Not a timed check: a bound so that a command that never writes
        // label K does not hold the test.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        struct stat st;
        while (!fromStart && !(::stat(awaited.c_str(), &st) == 0 && size_t(st.st_size) == labelSize) &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds));
        ::kill(pid, signal);
    };
    const CliRun run = runCli(scratch, {"--batch", "list.txt", "--resolution", "600", "--fine-mode", "1", "--jobs", jobs},
                              setup);
    const Interrupted r = summaryOf(run);
    SCOPED_TRACE("signal " + std::to_string(signal) + (fromStart ? " from the start" : " after label " +
                 std::to_string(after)) + " and " + std::to_string(delayMicroseconds) + " us, jobs " + jobs + ": " +
                 run.err);
    long newFiles = 0;
    for (int i = 0; i < lines; ++i) {
        const std::string path = scratch.path(name(i));
        const std::vector<uint8_t> now = readFile(path);
        const bool old = i % 2 == 0 ? text(path) == "old " + std::to_string(i) : !fileExists(path);
        ASSERT_TRUE(old || now == label) << path << " holds " << now.size() << " bytes";
        newFiles += old ? 0 : 1;
    }
    for (const char *folder : {"out", "out/0", "out/1", "out/2"})
        for (const std::string &entry : entriesOf(scratch.path(folder)))
            ASSERT_EQ(entry.find(".quvin-"), std::string::npos) << "temporary left: " << entry;
    if (r.status == 0) {
        // The batch ended before the signal came.
        EXPECT_EQ(r.written, lines);
        return;
    }
    if (r.status == -signal) {
        // The signal came before the command caught it: nothing was written.
        EXPECT_EQ(newFiles, 0);
        return;
    }
    ASSERT_EQ(r.status, 128 + signal);
    ASSERT_TRUE(r.summary);
    ASSERT_GE(r.interruptedAt, 0);
    // Every line up to the one named was written, and no line after it.
    EXPECT_EQ(r.written, r.interruptedAt);
    EXPECT_EQ(newFiles, r.written);
    if (!fromStart && r.written > 0 && r.written < lines)
        ++midway;
}

}  // namespace

// SIGINT, SIGTERM, SIGHUP and SIGQUIT at random moments of a batch, with one job,
// four and eight: no path asked for ever holds a cut label, nor a temporary
// remains; the labels begun are finished, the rest are not started, and the
// batch ends with the summary (naming the line up to which all were
// written) and 128 + the signal.
TEST(CliBatch, InterruptedAtRandomMomentsLeavesNoCutFile)
{
    ScratchDir scratch;
    ::mkdir(scratch.path("out").c_str(), 0700);
    for (const char *folder : {"out/0", "out/1", "out/2"})
        ::mkdir(scratch.path(folder).c_str(), 0700);
    const std::vector<uint8_t> label = singleRunFile(scratch, EXAMPLE, {"--resolution", "600", "--fine-mode", "1"});
    struct Case {
        const char *jobs;
        int lines, folders, trials, leastMidway;
        std::vector<int> signals;
        unsigned seed;
    };
    const Case cases[] = {
        {"1", 80, 1, 200, 100, {SIGINT, SIGTERM, SIGHUP, SIGQUIT}, 20261225},
        {"4", 300, 1, 60, 30, {SIGINT, SIGTERM, SIGQUIT}, 4},
        // More jobs than may work in one folder, over three folders: a job
        // whose folder is full waits for it, interrupted or not.
        {"8", 300, 3, 60, 30, {SIGINT, SIGTERM, SIGQUIT}, 8},
    };
    for (const Case &c : cases) {
        std::mt19937 random(c.seed);
        int midway = 0;
        for (int trial = 0; trial < c.trials && !HasFatalFailure(); ++trial)
            interruptOnce(scratch, c.lines, c.folders, c.signals[size_t(trial) % c.signals.size()], c.jobs, random,
                          label, midway);
        // The moments are spread over the batch: most trials stop it midway.
        EXPECT_GT(midway, c.leastMidway) << "--jobs " << c.jobs;
    }
}

// Jobs that wait for a FIFO's reader wake on each interruption.
TEST(CliBatch, JobsWaitingOnAFileWakeWhenInterrupted)
{
    ScratchDir scratch;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(::mkfifo(scratch.path("fifo" + std::to_string(i)).c_str(), 0600), 0);
    writeFile(scratch.path("list.txt"), EXAMPLE + " fifo0\n" + EXAMPLE + " fifo1\n" + EXAMPLE + " fifo2\n" + EXAMPLE +
                                            " fifo3\n");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        CliSetup setup;
        setup.whileRunning = [&](pid_t pid) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::kill(pid, signal);
        };
        const CliRun run = runCli(scratch, {"--batch", "list.txt", "--jobs", "4", "--quiet"}, setup);
        EXPECT_EQ(run.status, 128 + signal) << run.err;
    }
}

/*---- Jobs ----*/

namespace {

// Reads a FIFO from before the command starts until `stop`, so that every
// label written to it, however many, is collected.
class FifoCollector {
public:
    explicit FifoCollector(const std::string &path) : path_(path)
    {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd_, 0);
        reader_ = std::thread([this] {
            char chunk[4096];
            while (true) {
                const ssize_t n = ::read(fd_, chunk, sizeof chunk);
                if (n > 0)
                    bytes_.append(chunk, size_t(n));
                else if (stop_)
                    break;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~FifoCollector()
    {
        if (reader_.joinable())
            finish();
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    FifoCollector(const FifoCollector &) = delete;
    FifoCollector &operator=(const FifoCollector &) = delete;

    // Everything written to the FIFO, once the writers are gone.
    std::string finish()
    {
        stop_ = true;
        reader_.join();
        return bytes_;
    }

private:
    std::string path_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::string bytes_;
    std::thread reader_;
};

}  // namespace

// Many jobs make what one job makes: the same files, the same messages in
// the order of the lines, the same summary and exit status, each label
// written once (a FIFO among the paths receives exactly one).
TEST(CliBatch, JobsMakeWhatOneJobMakes)
{
    ScratchDir scratch;
    const std::vector<uint8_t> fifoLabel = singleRunFile(scratch, exampleWith(41, '7'), {});
    std::string list = "# a day's labels\n";
    std::mt19937 random(7);
    for (int i = 1; i < 400; ++i) {
        std::string data = EXAMPLE;
        for (int k = 20; k < 41; ++k)
            data[size_t(k)] = char('0' + random() % 10);
        const std::string name = "out/" + std::to_string(i) + ".bmp";
        if (i == 200)
            list += exampleWith(41, '7') + " labels.fifo\n";
        else if (i % 17 == 0)
            list += data.substr(0, 40) + "A " + name + "\n";
        else if (i % 23 == 0)
            list += data + "," + name + "\n";
        else if (i % 31 == 0)
            list += data + " out/./" + std::to_string(i - 1) + ".bmp\n";
        else if (i % 37 == 0)
            list += data + " missing/" + std::to_string(i) + ".bmp\n";
        else
            list += data + " " + name + "\n";
    }
    writeFile(scratch.path("list.txt"), list);
    std::string firstErr;
    int firstStatus = -1;
    std::vector<std::string> firstNames;
    std::vector<std::vector<uint8_t>> firstFiles;
    for (const char *jobs : {"1", "4", "0", "16"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        ::system(("rm -rf '" + scratch.path("out") + "'").c_str());
        ::mkdir(scratch.path("out").c_str(), 0700);
        FifoCollector fifo(scratch.path("labels.fifo"));
        const CliRun run = runCli(scratch, {"--batch", "list.txt", "--jobs", jobs});
        const std::string received = fifo.finish();
        EXPECT_EQ(received.size(), fifoLabel.size());
        EXPECT_TRUE(received == std::string(fifoLabel.begin(), fifoLabel.end()));
        std::vector<std::vector<uint8_t>> files;
        const std::vector<std::string> names = entriesOf(scratch.path("out"));
        for (const std::string &name : names)
            files.push_back(readFile(scratch.path("out/" + name)));
        if (firstStatus < 0) {
            firstErr = run.err;
            firstStatus = run.status;
            firstNames = names;
            firstFiles = files;
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("list.txt:18: character 41 of DATA (A) is not a digit"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("list.txt:32: out/./30.bmp is the file of line 31 already"), std::string::npos);
            EXPECT_NE(run.err.find("the folder missing does not exist: 10 lines not written"), std::string::npos);
            continue;
        }
        EXPECT_EQ(run.status, firstStatus);
        EXPECT_EQ(run.err, firstErr);
        EXPECT_EQ(names, firstNames);
        EXPECT_TRUE(files == firstFiles);
    }
    EXPECT_GT(firstNames.size(), 300u);
}

