// SPDX-License-Identifier: MIT
#include "batch.h"

#include "list.h"
#include "messages.h"
#include "system.h"

#include "quvin.h"
#include "quvin.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// The one-line progress indicator: shown on a terminal only, once the batch
// has run for a second, refreshed four times a second. `total` is -1 when
// the list's length is not known beforehand (a pipe).
class Progress {
public:
    using Clock = std::chrono::steady_clock;

    Progress(bool enabled, long total) : enabled_(enabled), total_(total), start_(Clock::now()) {}

    void update(long done)
    {
        if (!enabled_)
            return;
        const Clock::time_point now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) || (shown_ && now - last_ < std::chrono::milliseconds(250)))
            return;
        if (total_ >= 0)
            std::fprintf(stderr, "\rquvin: %ld / %ld labels\x1b[K", done, total_);
        else
            std::fprintf(stderr, "\rquvin: %ld labels\x1b[K", done);
        shown_ = true;
        last_ = now;
    }

    // Clears the indicator, before another line is printed.
    void clear()
    {
        if (shown_)
            std::fputs("\r\x1b[K", stderr);
        shown_ = false;
    }

private:
    bool enabled_;
    long total_;
    Clock::time_point start_, last_;
    bool shown_ = false;
};

// The lines of a list that is a regular file, counted ahead of the batch;
// the file is left where it was. -1 when it cannot be counted.
long countLines(int fd)
{
    const long long start = sys::tell(fd);
    if (start < 0)
        return -1;
    long lines = 0;
    bool failed = false;
    {
        ListReader reader(fd);
        std::string line, why;
        size_t pathAt;
        while (reader.next(line))
            if (splitLine(line, pathAt, why) != LineKind::SKIPPED)
                ++lines;
        failed = reader.failed();
    }
    return sys::seek(fd, start) && !failed ? lines : -1;
}

// A label of the run: a line of the list (or the command line), what the
// plan decided for it, and once made what became of it.
struct Label {
    long line = 0;
    std::string text;       // DATA, ended by a NUL
    std::string path;
    std::string folder;     // the folder part of the path
    std::string failure;    // why it is not made, decided before anything is written
    std::vector<std::string> keys;  // what names its file, for later lines
    bool formatNoted = false;  // its path names another image format: noted before its outcome
    bool done = false;
    bool dropped = false;   // not made: the run was interrupted first
    bool folderMissing = false;
    sys::Written written;

    const char *data() const { return text.c_str(); }
    bool writtenWhole() const { return written.code == 0 && written.stage == sys::Stage::LIBRARY; }
};

// A folder that does not exist, named by one line or many.
struct MissingFolder {
    std::string folder, firstPath;
    long firstLine = 0, lines = 0;
};

class Run {
public:
    Run(const Options &o, const std::string &listName);
    int run(int fd);

private:
    void readAll(ListReader &reader);
    void plan(Label &l);
    std::string prepare(Label &l, const std::string &path);
    long claimedBy(const std::vector<std::string> &keys);
    bool add(Label &&l);
    void publish();
    void make(Label &l);
    void work();
    bool take(std::vector<Label *> &chunk);
    void dropAfterLastBegun();
    size_t flush(bool wait);
    void report(const Label &l);
    int finish();
    // The line of the first label held, not yet reported.
    long firstHeld() const { return records_.empty() ? LONG_MAX : records_.front().line; }
    std::string prefix(long line) const { return single_ ? "quvin" : listName_ + ":" + std::to_string(line); }

    const Options &options_;
    const bool single_;  // the command line's one label: no list, no summary
    std::string listName_, listKey_;
    sys::FolderKeys folderKeys_;
    unsigned jobs_;
    Progress *progress_ = nullptr;
    sys::Jobs *threads_ = nullptr;  // the jobs' threads, while the run lasts

    // Creates and links in one folder wait for each other in the kernel:
    // more jobs than PER_FOLDER on one folder gained nothing in the
    // benchmark (4 were faster than 2; 8 as fast as 4). A job takes CHUNK
    // labels at a time, looking at the first SCAN queued.
    static constexpr int PER_FOLDER = 4;
    // --jobs 0: 8 jobs over 8 folders still gained on 4 in the benchmark
    // (bench/cli_speed.sh, 15 processors), more were not measured.
    static constexpr unsigned AUTO_JOBS = 8;
    static constexpr size_t CHUNK = 8, SCAN = 64;
    // The reading thread hands out HANDOUT labels a job at a time.
    static constexpr size_t HANDOUT = 8;

    // Read, not yet reported, in the order of the lines: the reading thread
    // adds and removes labels (a deque keeps the others where they are), the
    // jobs make those queue_ points to. The last `unpublished_` are not
    // handed out yet.
    std::deque<Label> records_;
    size_t unpublished_ = 0;

    std::mutex mutex_;
    std::condition_variable workReady_;  // a label to make, or the end of the list: for the jobs
    std::condition_variable labelDone_;  // a label made: for the thread that reports
    bool reporterWaits_ = false;         // it waits for labelDone_
    unsigned idle_ = 0;                  // jobs waiting for workReady_
    // Under mutex_: the jobs' work, and each label's `done`.
    std::deque<Label *> queue_;          // labels not yet started
    std::unordered_map<std::string, int> busy_;  // jobs at work in each folder
    long maxTaken_ = 0;                          // the last line a job took
    bool reading_ = true;
    long finished_ = 0;                  // labels made and lines failed, in any order

    // The line that claimed each key of a file so far. Its label is in
    // progress while it is held in records_; once reported, a label not
    // written gives its file up to a later line. Only the thread that reads
    // and reports uses it.
    std::unordered_map<std::string, long> claims_;

    // Only the thread that reads and reports uses these.
    bool formatNoted_ = false;
    long written_ = 0, failed_ = 0, lastLine_ = 0;
    bool stopped_ = false;  // a dropped label was reached: nothing more is reported
    std::string readFailure_;  // the message for a list not read to its end
    std::vector<MissingFolder> missing_;
};

Run::Run(const Options &o, const std::string &listName)
    : options_(o), single_(o.list == nullptr), listName_(listName),
      jobs_(o.jobs == 0 ? std::min(sys::processors(), AUTO_JOBS) : static_cast<unsigned>(o.jobs))
{
}

/*---- Read and plan ----*/

void Run::readAll(ListReader &reader)
{
    std::string line;
    long number = 0;
    while (sys::interruption() == 0 && reader.next(line)) {
        Label l;
        l.line = ++number;
        std::string why;
        size_t pathAt = 0;
        const LineKind kind = splitLine(line, pathAt, why);
        if (kind == LineKind::SKIPPED)
            continue;
        if (kind == LineKind::LABEL) {
            l.path.assign(line, pathAt, std::string::npos);
            line.resize(pathAt);
        }
        l.text = std::move(line);
        line = std::string();
        if (reader.badUtf16())
            l.failure = "the line is not valid UTF-16";
        else if (kind == LineKind::MALFORMED)
            l.failure = why;
        else
            plan(l);
        if (!add(std::move(l)))
            break;
    }
    // A read that ended because of an interruption is no read error.
    if (reader.failed() && sys::interruption() == 0)
        readFailure_ = "cannot read " + (listName_ == "(standard input)" ? "standard input" : listName_) + ": " +
                       sys::reason(sys::lastError());
}

// Decides whether `l` is made: its arguments, its folder, the file it names.
void Run::plan(Label &l)
{
    const std::string &path = l.path;
    l.folder = sys::folderOf(path);
    bool refused = false;
    try {
        quvin::detail::check(l.data(), "", options_.resolution);
    } catch (const quvin::argument_error &e) {
        // Refused by the rules of the arguments: nothing is made or claimed.
        l.failure = e.what();
        refused = true;
    }
    if (!refused)
        l.failure = prepare(l, path);
    l.formatNoted = !formatNoted_ && (single_ || refused || l.failure.empty()) && namesAnotherFormat(path);
    formatNoted_ = formatNoted_ || l.formatNoted;
}

// Makes the folder of `l` when asked to, and claims its file: "" or why
// the label is not made. Folders are made as the lines are read, so that
// which lines name one file is known before any job starts.
std::string Run::prepare(Label &l, const std::string &path)
{
    if (options_.makeFolders && !sys::makeFolders(l.folder))
        return "cannot create the folder " + escaped(l.folder) + " for " + escaped(path) + ": " +
               sys::reason(sys::lastError());
    // Standard output and the other descriptors take any number of labels.
    if (single_ || sys::namesHeldDescriptor(path))
        return "";
    l.keys = sys::entryKeys(path, folderKeys_);
    if (!listKey_.empty() && std::find(l.keys.begin(), l.keys.end(), listKey_) != l.keys.end()) {
        l.keys.clear();
        return escaped(path) + " is the list itself: not overwritten";
    }
    // Most files are claimed by no earlier line: each key is looked up once,
    // claimed as it is found free. A key claimed already undoes the claims
    // just made, and the claims are then looked at one by one.
    size_t claimed = 0;
    while (claimed < l.keys.size() && claims_.emplace(l.keys[claimed], l.line).second)
        ++claimed;
    if (claimed == l.keys.size())
        return "";
    for (size_t k = 0; k < claimed; ++k)
        claims_.erase(l.keys[k]);
    const long earlier = claimedBy(l.keys);
    if (earlier != 0) {
        l.keys.clear();
        return escaped(path) + " is the file of line " + std::to_string(earlier) + " already: not written twice";
    }
    for (const std::string &key : l.keys)
        claims_[key] = l.line;
    return "";
}

// The line that wrote the file `keys` name, waiting for a label still in
// progress; 0 when none did.
long Run::claimedBy(const std::vector<std::string> &keys)
{
    for (const std::string &key : keys) {
        auto found = claims_.find(key);
        // The labels still held are in progress: the outcome of one is
        // known once it is reported.
        while (found != claims_.end() && found->second >= firstHeld()) {
            publish();
            flush(true);
            found = claims_.find(key);
        }
        if (found != claims_.end())
            return found->second;
    }
    return 0;
}

// Adds `l` to the run; false once the run is interrupted.
bool Run::add(Label &&l)
{
    // With one job the label is made where it is read, and reported at
    // once: nothing is held, so no other thread needs to see it.
    if (jobs_ <= 1) {
        if (l.failure.empty())
            make(l);
        ++finished_;
        progress_->clear();
        report(l);
        progress_->update(finished_);
        return sys::interruption() == 0;
    }
    records_.push_back(std::move(l));
    ++unpublished_;
    // The jobs get the labels in hand-outs, not one by one: a job woken for
    // each label would cost the reading thread more than the label.
    if (unpublished_ >= HANDOUT * jobs_ || sys::interruption() != 0)
        publish();
    return sys::interruption() == 0;
}

// Hands the labels read so far to the jobs and reports what is done.
void Run::publish()
{
    {
        std::lock_guard<std::mutex> hold(mutex_);
        for (size_t i = records_.size() - unpublished_; i < records_.size(); ++i) {
            Label *added = &records_[i];
            if (!added->failure.empty()) {
                added->done = true;
                ++finished_;
            } else if (sys::interruption() != 0) {
                // Interrupted: no label read from now on is begun, and the
                // jobs may have ended already.
                added->dropped = true;
                added->done = true;
            } else {
                queue_.push_back(added);
            }
        }
        if (idle_ > 0 && !queue_.empty())
            workReady_.notify_all();
    }
    unpublished_ = 0;
    size_t held = flush(false);
    // Keep enough labels read ahead that no job waits for the next, and
    // not so many that a long list fills the memory.
    while (held >= 256 * static_cast<size_t>(jobs_) && sys::interruption() == 0)
        held = flush(true);
}

/*---- Make ----*/

// What the library gets besides the path.
struct Request {
    const char *data;
    int32_t resolution, fineMode;
};

int32_t callLibrary(const char *path, void *context)
{
    const auto *r = static_cast<const Request *>(context);
    return EAN128(QUVIN_LAYOUT_CODE, r->data, path, r->resolution, r->fineMode);
}

// The library's EAN128 writes the label, through a temporary that replaces
// the path once it is complete where a plain writer may do that.
void Run::make(Label &l)
{
    Request request = {l.data(), options_.resolution, options_.fineMode};
    const std::string &path = l.path;
    // A path that is not UTF-8 is in the ANSI code page, on Windows.
    l.written = sys::writeReplacing(path, validUtf8(path), callLibrary, &request);
    l.folderMissing = l.written.code == 201 && sys::isMissing(l.written.error) && !l.folder.empty() &&
                      !sys::folderExists(l.folder);
}

// Takes up to CHUNK queued labels of one folder that has fewer than
// PER_FOLDER jobs at work, in the order of the lines; false when none.
bool Run::take(std::vector<Label *> &chunk)
{
    chunk.clear();
    std::string folder;
    size_t window = std::min(queue_.size(), SCAN);
    // Chunks while the queue is long; one label at a time near its end.
    const size_t most = std::max<size_t>(1, std::min(CHUNK, queue_.size() / jobs_));
    const bool interrupted = sys::interruption() != 0;
    for (size_t i = 0; i < window && chunk.size() < most;) {
        Label *l = queue_[i];
        // Once interrupted, only the labels before the last one begun.
        if (interrupted && l->line > maxTaken_)
            break;
        if (chunk.empty() ? busy_[l->folder] >= PER_FOLDER : l->folder != folder) {
            ++i;
            continue;
        }
        folder = l->folder;
        chunk.push_back(l);
        maxTaken_ = std::max(maxTaken_, l->line);
        queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
        --window;
    }
    if (!chunk.empty())
        ++busy_[folder];
    return !chunk.empty();
}

// Interrupted: the labels after the last one begun are dropped (nothing is
// reported from the first of them on); those before it are still made, so
// that the labels written are the lines up to one. The lock is held.
void Run::dropAfterLastBegun()
{
    if (queue_.empty() || queue_.back()->line <= maxTaken_)
        return;
    while (!queue_.empty() && queue_.back()->line > maxTaken_) {
        queue_.back()->dropped = true;
        queue_.back()->done = true;
        queue_.pop_back();
    }
    labelDone_.notify_all();
    workReady_.notify_all();
}

void Run::work()
{
    std::vector<Label *> chunk;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        if (sys::interruption() != 0)
            dropAfterLastBegun();
        if (!take(chunk)) {
            if (queue_.empty() && (!reading_ || sys::interruption() != 0))
                return;
            // For a label, or for a job of a full folder to end, interrupted
            // or not: the lock is left to the jobs at work.
            ++idle_;
            workReady_.wait(lock);
            --idle_;
            continue;
        }
        lock.unlock();
        for (Label *l : chunk)
            make(*l);
        lock.lock();
        for (Label *l : chunk)
            l->done = true;
        finished_ += static_cast<long>(chunk.size());
        --busy_[chunk.front()->folder];
        // A job waiting for this folder goes on; at the end, all of them end.
        if (queue_.empty() && !reading_)
            workReady_.notify_all();
        else if (idle_ > 0 && !queue_.empty())
            workReady_.notify_one();
        // The reporter is woken when the jobs run short of labels, or at
        // the end of the list, not for every label.
        if (reporterWaits_ && (!reading_ || queue_.size() <= 64 * static_cast<size_t>(jobs_)))
            labelDone_.notify_all();
    }
}

/*---- Report ----*/

// Prints the labels that are done, in the order of the lines; waits for the
// first of them when `wait` is true. Returns how many are still held.
size_t Run::flush(bool wait)
{
    size_t ready = 0;
    long finished;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wait && !records_.empty() && !records_.front().done) {
            reporterWaits_ = true;
            labelDone_.wait_for(lock, std::chrono::milliseconds(250));
            reporterWaits_ = false;
            if (sys::interruption() != 0)
                threads_->wake();
        }
        while (ready < records_.size() && records_[ready].done)
            ++ready;
        finished = finished_;
    }
    // No job touches a label once it is done.
    if (ready > 0)
        progress_->clear();
    for (; ready > 0; --ready) {
        report(records_.front());
        records_.pop_front();
    }
    progress_->update(finished);
    return records_.size();
}

void Run::report(const Label &l)
{
    // A label not written leaves its file to a later line.
    if (!l.writtenWhole() || l.dropped)
        for (const std::string &key : l.keys) {
            const auto claim = claims_.find(key);
            if (claim != claims_.end() && claim->second == l.line)
                claims_.erase(claim);
        }
    stopped_ = stopped_ || l.dropped;
    if (stopped_)
        return;
    lastLine_ = l.line;
    if (l.formatNoted && !options_.quiet && single_)
        message("note: %s gets a BMP image whatever its name says", escaped(l.path).c_str());
    else if (l.formatNoted && !options_.quiet)
        message("note: %s: %s gets a BMP image whatever its name says (noted once for the list)",
                prefix(l.line).c_str(), escaped(l.path).c_str());
    if (!l.failure.empty()) {
        ++failed_;
        std::fprintf(stderr, "%s: %s\n", prefix(l.line).c_str(), l.failure.c_str());
        return;
    }
    if (l.writtenWhole()) {
        ++written_;
        return;
    }
    ++failed_;
    if (l.folderMissing && !single_) {
        // One line for each missing folder, at the end.
        for (MissingFolder &m : missing_)
            if (m.folder == l.folder) {
                ++m.lines;
                return;
            }
        missing_.push_back({l.folder, l.path, l.line, 1});
        return;
    }
    const char *verb = single_ && l.written.code == RESULT_OPEN_FAILED ? "create" : "write";
    std::string line = failureLine(prefix(l.line), verb, l.path, l.written);
    if (l.folderMissing)
        line += " (the folder " + escaped(l.folder) + " does not exist; --mkdir creates it)";
    std::fprintf(stderr, "%s\n", line.c_str());
}

// The lines after the last label: missing folders, a list that could not
// be read, the summary; the exit status.
int Run::finish()
{
    for (const MissingFolder &m : missing_)
        std::fprintf(stderr, "%s: the folder %s does not exist: %ld line%s not written, the first %s (error 201: %s; "
                     "--mkdir creates missing folders)\n",
                     prefix(m.firstLine).c_str(), escaped(m.folder).c_str(), m.lines, m.lines == 1 ? "" : "s",
                     escaped(m.firstPath).c_str(), quvin::meaning(RESULT_OPEN_FAILED));
    if (!readFailure_.empty())
        message("%s", readFailure_.c_str());
    const int signal = sys::interruption();
    if (!options_.quiet && !single_) {
        if (signal != 0)
            std::fprintf(stderr, "%ld written, %ld failed, interrupted at line %ld\n", written_, failed_, lastLine_);
        else
            std::fprintf(stderr, "%ld written, %ld failed\n", written_, failed_);
    }
    return signal != 0 ? 128 + signal : !readFailure_.empty() ? 2 : failed_ > 0 ? 1 : 0;
}

// Reads, plans and makes the labels of the list open as `fd` (-1: the
// command line's one label), reporting them as they are done.
int Run::run(int fd)
{
    if (!single_)
        listKey_ = sys::listKey(options_.list, fd);
    const bool terminal = !single_ && !options_.quiet && sys::isTerminal(2);
    Progress progress(terminal, terminal && sys::isRegularFile(fd) ? countLines(fd) : -1);
    progress_ = &progress;
    if (!options_.quiet)
        std::fputs(optionNotes(options_.resolution, options_.fineMode).c_str(), stderr);
    // The jobs make the labels while this thread reads the list and reports.
    sys::Jobs jobs(jobs_ > 1 ? jobs_ : 0, [this] { work(); });
    threads_ = &jobs;
    if (jobs_ > 1 && jobs.started() == 0) {
        message("cannot start %u jobs: %s", jobs_, jobs.failure().c_str());
        return 2;
    }
    if (single_) {
        Label l;
        l.line = 1;
        l.text = options_.data;
        l.path = options_.path;
        plan(l);
        add(std::move(l));
    } else {
        ListReader reader(fd);
        readAll(reader);
    }
    publish();
    {
        std::lock_guard<std::mutex> hold(mutex_);
        reading_ = false;
        workReady_.notify_all();
    }
    while (flush(true) > 0) {
    }
    jobs.join();
    progress.clear();
    return finish();
}

}  // namespace

int runLabels(const Options &o)
{
    if (o.list == nullptr)
        return Run(o, "").run(-1);
    const bool standardInput = std::strcmp(o.list, "-") == 0;
    const int fd = sys::openList(o.list);
    if (fd < 0) {
        message("cannot read %s: %s", standardInput ? "standard input" : escaped(o.list).c_str(),
                sys::reason(sys::lastError()).c_str());
        return 2;
    }
    const int status = Run(o, standardInput ? "(standard input)" : escaped(o.list)).run(fd);
    if (!standardInput)
        sys::closeList(fd);
    return status;
}
