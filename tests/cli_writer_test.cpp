// SPDX-License-Identifier: MIT
// The quvin command writes only where a plain writer may, as two accounts
// in a sticky folder see it: links are followed by the kernel alone, a
// write-protected file is refused, what a replacement cannot keep whole is
// written in place, a label of mode 0600 is never readable by the other
// account, descriptors get each label as they are, a closed standard
// stream never takes a label, and without procfs every label is whole.
//
// The accounts are made with useradd, which needs root (as in CI); without
// root the tests are skipped, and fail under CI=true.
#include "support/child.h"
#include "support/example.h"
#include "support/files.h"
#include "support/layouts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string DATA = EXAMPLE_DATA;

// The command the accounts run: a copy of the build's command and library in
// the scratch folder, since the build tree may lie where only its owner can
// reach it (root's home in a fresh system). The command finds the library
// beside itself.
std::string command;

struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The account `name`, made with its own group when it is missing.
Account account(const char *name)
{
    if (::getpwnam(name) == nullptr)
        std::system((std::string("useradd --no-create-home --user-group --shell /bin/sh ") + name +
                     " >/dev/null 2>&1").c_str());
    const struct passwd *pw = ::getpwnam(name);
    return pw == nullptr ? Account() : Account{pw->pw_uid, pw->pw_gid};
}

// A 1777 folder inside a scratch folder, and the accounts a and b.
class TwoAccounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            const char *ci = std::getenv("CI");
            if (ci != nullptr && std::string(ci) == "true")
                FAIL() << "the accounts of these tests need root";
            GTEST_SKIP() << "the accounts of these tests need root";
        }
        a = account("quvin-a");
        b = account("quvin-b");
        ASSERT_NE(a.uid, 0u);
        ASSERT_NE(b.uid, 0u);
        ASSERT_EQ(::chmod(scratch.dir().c_str(), 0755), 0);
        const std::filesystem::path bin = scratch.path("bin");
        std::filesystem::create_directory(bin);
        std::filesystem::copy_file(QUVIN_CLI_PATH, bin / "quvin");
        std::filesystem::copy_file(QUVIN_LIBRARY_PATH, bin / std::filesystem::path(QUVIN_LIBRARY_PATH).filename());
        ASSERT_EQ(::chmod(bin.c_str(), 0755), 0);
        command = (bin / "quvin").string();
        shared = scratch.path("shared");
        ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    }

    // A file of `owner`, with `content` and `mode`.
    std::string fileOf(const Account &owner, const std::string &name, const std::string &content, mode_t mode)
    {
        const std::string path = shared + "/" + name;
        writeFile(path, content);
        EXPECT_EQ(::chown(path.c_str(), owner.uid, owner.gid), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }

    ScratchDir scratch;
    std::string shared;
    Account a, b;
};

struct Outcome {
    int status = -1;
    std::string err;
};

// Runs `argv` (the command when argv[0] is "quvin") as `who` in the shared
// folder, stderr collected, stdout on `out` (or /dev/null), with
// `extraGroup` as its one supplementary group.
Outcome runAs(const Account &who, const std::string &folder, std::vector<std::string> argv, int out = -1,
              gid_t extraGroup = 0)
{
    if (argv[0] == "quvin")
        argv[0] = command;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only descriptors 0 to 2 reach the command.
        const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (::dup2(devNull, 0) < 0 || ::dup2(out >= 0 ? out : devNull, 1) < 0 || ::dup2(pipe[1], 2) < 0 ||
            ::chdir(folder.c_str()) != 0 || ::setgroups(extraGroup != 0 ? 1 : 0, &extraGroup) != 0 || ::setgid(who.gid) != 0 ||
            ::setuid(who.uid) != 0)
            ::_exit(120);
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        std::vector<char *> args;
        for (std::string &s : argv)
            args.push_back(&s[0]);
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(121);
    }
    ::close(pipe[1]);
    Outcome run;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(pipe[0], chunk, sizeof chunk)) > 0)
        run.err.append(chunk, static_cast<size_t>(n));
    ::close(pipe[0]);
    const int raw = waitForChild(pid);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

std::vector<uint8_t> label(const Account &who, const std::string &folder, const std::string &data)
{
    const std::string path = folder + "/.reference.bmp";
    ::unlink(path.c_str());
    EXPECT_EQ(runAs(who, folder, {"quvin", data, path}).status, 0);
    std::vector<uint8_t> bytes = readFile(path);
    ::unlink(path.c_str());
    return bytes;
}

ino_t inodeOf(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string attribute(const std::string &path, const char *name)
{
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "" : std::string(value, static_cast<size_t>(n));
}

// An access list in the system's stored form: owner rw, `user` rw, group r,
// mask rw, others nothing.
std::string accessList(uid_t user)
{
    std::string acl;
    auto put16 = [&](unsigned v) { acl += char(v & 0xFF); acl += char(v >> 8); };
    auto put32 = [&](unsigned v) { put16(v & 0xFFFF); put16(v >> 16); };
    put32(2);
    const unsigned entries[][3] = {{1, 6, ~0u}, {2, 6, user}, {4, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
    for (const auto &e : entries) {
        put16(e[0]);
        put16(e[1]);
        put32(e[2]);
    }
    return acl;
}

}  // namespace

// A link another account planted in the sticky folder: the command does
// what the kernel lets a plain writer do, through the link (never renaming
// over where the link leads).
TEST_F(TwoAccounts, LinksAreFollowedByTheKernelOnly)
{
    const std::string notes = fileOf(a, "notes.txt", "a's notes", 0600);
    ASSERT_EQ(::symlink(notes.c_str(), (shared + "/label.bmp").c_str()), 0);
    ASSERT_EQ(::lchown((shared + "/label.bmp").c_str(), b.uid, b.gid), 0);
    const ino_t before = inodeOf(notes);
    const Outcome plain = runAs(a, shared, {"/bin/sh", "-c", "printf x > label.bmp"});
    writeFile(notes, "a's notes");
    const Outcome run = runAs(a, shared, {"quvin", DATA, "label.bmp"});
    EXPECT_EQ(run.status, plain.status == 0 ? 0 : 1) << run.err;
    EXPECT_EQ(inodeOf(notes), before);
    struct stat st;
    ASSERT_EQ(::lstat((shared + "/label.bmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    if (plain.status != 0) {
        EXPECT_EQ(run.err, "quvin: cannot create label.bmp: error 201 (the file could not be created): "
                           "Permission denied\n");
        EXPECT_EQ(readFile(notes).size(), 9u);
    } else {
        EXPECT_EQ(readFile(notes), label(a, shared, DATA));
    }
}

// Whatever a rename could not keep whole is written in place; what the user
// may not write is refused as `>` refuses it.
TEST_F(TwoAccounts, ReplacementsKeepWhatTheFileHad)
{
    const std::vector<uint8_t> expected = label(a, shared, DATA);
    // An access list and an attribute: replaced, both carried over.
    const std::string listed = fileOf(a, "listed.bmp", "old", 0640);
    const std::string acl = accessList(b.uid);
    ASSERT_EQ(::setxattr(listed.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
    ASSERT_EQ(::setxattr(listed.c_str(), "user.note", "kept", 4, 0), 0);
    // A file of b's that a may write through the group: written in place.
    const std::string group = "quvin-lab";
    std::system(("groupadd -f " + group).c_str());
    const struct group *lab = ::getgrnam(group.c_str());
    ASSERT_NE(lab, nullptr);
    const std::string others = fileOf(b, "others.bmp", "old", 0660);
    ASSERT_EQ(::chown(others.c_str(), b.uid, lab->gr_gid), 0);
    // A second hard link sees the new label.
    const std::string linked = fileOf(a, "linked.bmp", "old", 0644);
    ASSERT_EQ(::link(linked.c_str(), (shared + "/second.bmp").c_str()), 0);
    // A file of a's in a's other group, of a mode no new file gets, with
    // more attribute names and a longer value than a small buffer holds:
    // replaced, all of it carried over.
    const std::string grouped = fileOf(a, "grouped.bmp", "old", 0604);
    ASSERT_EQ(::chown(grouped.c_str(), a.uid, lab->gr_gid), 0);
    // (Within the one block ext4 gives a file's attributes.)
    std::vector<std::pair<std::string, std::string>> longAttributes;
    for (char c = 'a'; c < 'a' + 6; ++c) {
        longAttributes.emplace_back("user." + std::string(200, c), std::string(c == 'a' ? 1500 : 1, c));
        const std::string &value = longAttributes.back().second;
        ASSERT_EQ(::setxattr(grouped.c_str(), longAttributes.back().first.c_str(), value.data(), value.size(), 0), 0);
    }
    const ino_t groupedBefore = inodeOf(grouped);
    // a's own write-protected file is refused.
    const std::string done = fileOf(a, "done.bmp", "old", 0444);

    std::string lines;
    for (const char *name : {"listed.bmp", "others.bmp", "linked.bmp", "grouped.bmp", "done.bmp"})
        lines += DATA + " " + name + "\n";
    writeFile(shared + "/list.txt", lines);
    ASSERT_EQ(::chmod((shared + "/list.txt").c_str(), 0644), 0);
    const Outcome run = runAs(a, shared, {"quvin", "--batch", "list.txt"}, -1, lab->gr_gid);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "list.txt:5: cannot write done.bmp: error 201 (the file could not be created): Permission "
                       "denied\n4 written, 1 failed\n");
    EXPECT_EQ(readFile(listed), expected);
    EXPECT_EQ(attribute(listed, "system.posix_acl_access"), acl);
    EXPECT_EQ(attribute(listed, "user.note"), "kept");
    struct stat st;
    ASSERT_EQ(::stat(others.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, b.uid);
    EXPECT_EQ(st.st_gid, lab->gr_gid);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(readFile(others), expected);
    EXPECT_EQ(readFile(shared + "/second.bmp"), expected);
    EXPECT_EQ(readFile(grouped), expected);
    EXPECT_NE(inodeOf(grouped), groupedBefore);
    ASSERT_EQ(::stat(grouped.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, a.uid);
    EXPECT_EQ(st.st_gid, lab->gr_gid);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    for (const auto &kept : longAttributes) {
        std::string value(4096, '\0');
        const ssize_t n = ::getxattr(grouped.c_str(), kept.first.c_str(), &value[0], value.size());
        value.resize(n < 0 ? 0 : static_cast<size_t>(n));
        EXPECT_EQ(value, kept.second) << kept.first;
    }
    EXPECT_EQ(readFile(done), std::vector<uint8_t>({'o', 'l', 'd'}));
}

// While a writes 200 labels of mode 0600, b, watching the folder, opens
// none of the files that appear.
TEST_F(TwoAccounts, APrivateLabelIsNeverReadableByOthers)
{
    std::string lines;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "private-" + std::to_string(i) + ".bmp";
        fileOf(a, name, "old", 0600);
        lines += DATA + " " + name + "\n";
    }
    fileOf(a, "list.txt", lines, 0600);
    int ready[2], stop[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t watcher = ::fork();
    if (watcher == 0) {
        // b: opens every file created in the folder, counts those it could.
        if (::setgid(b.gid) != 0 || ::setuid(b.uid) != 0)
            ::_exit(120);
        const int in = ::inotify_init1(IN_NONBLOCK);
        if (in < 0 || ::inotify_add_watch(in, shared.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
            ::_exit(121);
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(stop[1]);
        int opened = 0;
        alignas(struct inotify_event) char events[65536];
        while (true) {
            struct pollfd p[2] = {{in, POLLIN, 0}, {stop[0], POLLIN, 0}};
            ::poll(p, 2, 1000);
            const ssize_t n = ::read(in, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const struct inotify_event *>(events + at);
                const int fd = e->len > 0 ? ::open((shared + "/" + e->name).c_str(), O_RDONLY) : -1;
                if (fd >= 0 && std::string(e->name).compare(0, 7, ".quvin-") == 0)
                    ++opened;
                if (fd >= 0)
                    ::close(fd);
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
            }
            if (n <= 0 && (p[1].revents & (POLLIN | POLLHUP)) != 0)
                break;
        }
        ::_exit(opened > 99 ? 99 : opened);
    }
    ::close(ready[1]);
    char c;
    (void)::read(ready[0], &c, 1);  // the watch is set once the watcher closes its end
    ::close(ready[0]);
    const Outcome run = runAs(a, shared, {"quvin", "--batch", "list.txt", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    ::close(stop[1]);
    const int raw = waitForChild(watcher);
    ::close(stop[0]);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << "temporaries b could open";
    struct stat st;
    ASSERT_EQ(::stat((shared + "/private-7.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, a.uid);
}

// "-", /dev/stdout, /dev/fd/1 and /proc/self/fd/1 write to the descriptor
// as it is: a shell's >> collects every label, and a pipe gets each one.
TEST_F(TwoAccounts, DescriptorsCollectEveryLabel)
{
    const std::vector<uint8_t> one = label(a, shared, DATA);
    std::string three;
    for (int i = 0; i < 3; ++i)
        three.append(one.begin(), one.end());
    const std::string quvin = command;
    for (const char *name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        const std::string spool = shared + "/spool.bin";
        ::unlink(spool.c_str());
        const std::string loop = "for i in 1 2 3; do " + quvin + " " + DATA + " " + name + " || exit 9; done";
        EXPECT_EQ(runAs(a, shared, {"/bin/sh", "-c", loop + " >> spool.bin"}).status, 0);
        const std::vector<uint8_t> got = readFile(spool);
        EXPECT_TRUE(std::string(got.begin(), got.end()) == three);
        EXPECT_EQ(runAs(a, shared, {"/bin/sh", "-c", loop + " | cat > piped.bin"}).status, 0);
        const std::vector<uint8_t> piped = readFile(shared + "/piped.bin");
        EXPECT_TRUE(std::string(piped.begin(), piped.end()) == three);
        writeFile(shared + "/list.txt", DATA + " " + name + "\n" + DATA + " " + name + "\n");
        ASSERT_EQ(::chmod((shared + "/list.txt").c_str(), 0644), 0);
        EXPECT_EQ(runAs(a, shared, {"/bin/sh", "-c", quvin + " --batch list.txt --quiet >> spool.bin"}).status, 0);
        EXPECT_EQ(readFile(spool).size(), 5 * one.size());
    }
    // Nor is a descriptor the command opened itself (its list, its own files).
    writeFile(shared + "/own.txt", DATA + " /dev/fd/3\n" + DATA + " /dev/fd/4\n");
    ASSERT_EQ(::chmod((shared + "/own.txt").c_str(), 0644), 0);
    const Outcome own = runAs(a, shared, {"quvin", "--batch", "own.txt", "--quiet"});
    EXPECT_EQ(own.status, 1);
    EXPECT_EQ(own.err, "own.txt:1: cannot write /dev/fd/3: error 201 (the file could not be created): Bad file "
                       "descriptor\nown.txt:2: cannot write /dev/fd/4: error 201 (the file could not be created): "
                       "Bad file descriptor\n");
    // A standard output closed at start is no place for a label.
    const Outcome closed = runAs(a, shared, {"/bin/sh", "-c", quvin + " " + DATA + " - >&-"});
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "quvin: cannot create -: error 201 (the file could not be created): Bad file descriptor\n");
}

// With standard error closed, the notes and failures of many jobs never
// reach a label: every label written is whole.
TEST_F(TwoAccounts, ClosedStandardErrorNeverTakesALabel)
{
    const std::vector<uint8_t> expected = label(a, shared, DATA);
    std::string lines;
    for (int i = 0; i < 600; ++i)
        lines += (i % 5 == 0 ? DATA.substr(0, 40) + "X" : DATA) + " out-" + std::to_string(i) + ".png\n";
    fileOf(a, "list.txt", lines, 0644);
    for (int round = 0; round < 5; ++round) {
        const Outcome run = runAs(a, shared, {"/bin/sh", "-c", "exec " + command +
                                                                    " --batch - --jobs 8 < list.txt 2>&-"});
        EXPECT_EQ(run.status, 1);
        for (int i = 1; i < 600; ++i) {
            if (i % 5 == 0)
                continue;
            ASSERT_EQ(readFile(shared + "/out-" + std::to_string(i) + ".png"), expected) << i;
        }
    }
}

// Without procfs (a tmpfs over /proc in a mount namespace of the test's
// own) the library renders into a 0600 file in $TMPDIR and new files get a
// named temporary: every label of one job or of several is whole, and
// neither folder keeps a file of the command's.
TEST_F(TwoAccounts, WithoutProcfsEveryLabelIsWholeAndNothingIsLeft)
{
    const std::vector<uint8_t> expected = label(a, shared, DATA);
    const std::string tmp = scratch.path("tmp");
    ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
    ASSERT_EQ(::chown(tmp.c_str(), a.uid, a.gid), 0);
    const std::vector<std::string> names = {"new-1.bmp", "new-2.bmp", "old.bmp", "new-3.bmp"};
    std::string lines;
    for (const std::string &name : names)
        lines += DATA + " " + name + "\n";
    fileOf(a, "list.txt", lines, 0644);
    for (const char *jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        fileOf(a, "old.bmp", "old", 0644);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
                ::_exit(125);
            // The loader finds the library beside the command through /proc.
            ::setenv("LD_LIBRARY_PATH", std::filesystem::path(command).parent_path().c_str(), 1);
            ::setenv("TMPDIR", tmp.c_str(), 1);
            const Outcome run = runAs(a, shared, {"quvin", "--batch", "list.txt", "--jobs", jobs, "--quiet"});
            std::fputs(run.err.c_str(), stderr);
            ::_exit(run.status);
        }
        const int raw = waitForChild(pid);
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (status == 125) {
            const char *ci = std::getenv("CI");
            if (ci != nullptr && std::string(ci) == "true")
                FAIL() << "a tmpfs over /proc needs a mount namespace of the test's own";
            GTEST_SKIP() << "a tmpfs over /proc needs a mount namespace of the test's own";
        }
        EXPECT_EQ(status, 0);
        for (const std::string &name : names)
            EXPECT_EQ(readFile(shared + "/" + name), expected) << name;
        for (const std::string &folder : {tmp, shared})
            for (const auto &entry : std::filesystem::directory_iterator(folder))
                EXPECT_EQ(entry.path().filename().string().rfind(".quvin-", 0), std::string::npos) << entry.path();
        for (const std::string &name : names)
            ::unlink((shared + "/" + name).c_str());
    }
}
