// SPDX-License-Identifier: MIT
#include "batch.h"

#include "label.h"
#include "messages.h"
#include "system.h"

#include "quvin.h"
#include "quvin.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

/*---- Reading the list ----*/

bool ListReader::fill()
{
    if (end_)
        return false;
    if (at_ < size_)
        return true;
    const long n = sys::readSome(fd_, buffer_, sizeof buffer_);
    if (n <= 0) {
        end_ = true;
        failed_ = n < 0 && sys::interruption() == 0;
        return false;
    }
    at_ = 0;
    size_ = static_cast<size_t>(n);
    return true;
}

bool ListReader::nextUnit(unsigned &unit)
{
    unsigned char pair[2];
    for (unsigned char &b : pair) {
        if (!fill())
            return false;
        b = buffer_[at_++];
    }
    const unsigned low = encoding_ == Encoding::UTF16LE ? pair[0] : pair[1];
    const unsigned high = encoding_ == Encoding::UTF16LE ? pair[1] : pair[0];
    unit = high << 8 | low;
    return true;
}

void ListReader::putCodePoint(unsigned code)
{
    decodedAt_ = 0;
    if (code < 0x80) {
        decoded_[0] = static_cast<char>(code);
        decodedSize_ = 1;
    } else if (code < 0x800) {
        decoded_[0] = static_cast<char>(0xC0 | (code >> 6));
        decoded_[1] = static_cast<char>(0x80 | (code & 0x3F));
        decodedSize_ = 2;
    } else if (code < 0x10000) {
        decoded_[0] = static_cast<char>(0xE0 | (code >> 12));
        decoded_[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        decoded_[2] = static_cast<char>(0x80 | (code & 0x3F));
        decodedSize_ = 3;
    } else {
        decoded_[0] = static_cast<char>(0xF0 | (code >> 18));
        decoded_[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        decoded_[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        decoded_[3] = static_cast<char>(0x80 | (code & 0x3F));
        decodedSize_ = 4;
    }
}

bool ListReader::nextByte(char &c)
{
    if (encoding_ == Encoding::UNKNOWN) {
        // The byte order mark, if any, decides; it is not part of the first line.
        encoding_ = Encoding::UTF8;
        unsigned char start[3];
        size_t have = 0;
        while (have < 3 && fill()) {
            start[have++] = buffer_[at_++];
            const bool mayBeMark = (have == 1 && (start[0] == 0xEF || start[0] == 0xFF || start[0] == 0xFE)) ||
                                   (have == 2 && start[0] == 0xEF && start[1] == 0xBB);
            if (have == 2 && start[0] == 0xFF && start[1] == 0xFE) {
                encoding_ = Encoding::UTF16LE;
                have = 0;
                break;
            }
            if (have == 2 && start[0] == 0xFE && start[1] == 0xFF) {
                encoding_ = Encoding::UTF16BE;
                have = 0;
                break;
            }
            if (have == 3 && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF) {
                have = 0;
                break;
            }
            if (!mayBeMark && have < 3)
                break;
        }
        // Bytes read that were no mark are the list's first.
        std::memcpy(decoded_, start, have);
        decodedAt_ = 0;
        decodedSize_ = have;
    }
    if (decodedAt_ < decodedSize_) {
        c = decoded_[decodedAt_++];
        return true;
    }
    if (encoding_ == Encoding::UTF8) {
        if (!fill())
            return false;
        c = static_cast<char>(buffer_[at_++]);
        return true;
    }
    unsigned unit = 0;
    if (!nextUnit(unit))
        return false;
    unsigned code = unit;
    if (unit >= 0xD800 && unit < 0xDC00) {
        unsigned low = 0;
        if (!nextUnit(low) || low < 0xDC00 || low >= 0xE000) {
            badUtf16_ = true;
            code = 0xFFFD;
            if (low == '\n' || low == '\r')
                code = low;
        } else {
            code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
    } else if (unit >= 0xDC00 && unit < 0xE000) {
        badUtf16_ = true;
        code = 0xFFFD;
    }
    putCodePoint(code);
    c = decoded_[decodedAt_++];
    return true;
}

bool ListReader::next(std::string &line)
{
    line.clear();
    badUtf16_ = false;
    char c;
    bool any = false;
    while (nextByte(c)) {
        if (afterCr_) {
            afterCr_ = false;
            if (c == '\n')
                continue;  // CRLF: the LF of a line already ended
        }
        any = true;
        if (c == '\n')
            return true;
        if (c == '\r') {
            afterCr_ = true;
            return true;
        }
        line += c;
    }
    return any && !failed_ && sys::interruption() == 0;
}

namespace {

bool isDescriptorName(const std::string &path)
{
    return path == "-" || path == "/dev/stdout" || path.compare(0, 8, "/dev/fd/") == 0 ||
           path.compare(0, 14, "/proc/self/fd/") == 0;
}

// What a line of the list is.
enum class LineKind { SKIPPED, LABEL, MALFORMED };

// Classifies `line`, whose blanks at the end are dropped first. For a label,
// cuts it into DATA and the path (from `pathAt`) by writing a NUL after
// DATA; for a malformed line, `why` says what is wrong.
LineKind splitLine(std::string &line, size_t &pathAt, std::string &why)
{
    const size_t last = line.find_last_not_of(" \t");
    line.resize(last == std::string::npos ? 0 : last + 1);
    if (line.empty() || line[0] == '#')
        return LineKind::SKIPPED;
    if (line.find('\0') != std::string::npos) {
        why = "the line holds a NUL byte";
        return LineKind::MALFORMED;
    }
    const size_t gap = line.find_first_of(" \t");
    if (gap == 0) {
        why = "the line starts with a space or tab, not with DATA";
        return LineKind::MALFORMED;
    }
    if (line.substr(0, gap).find("\xEF\xBB\xBF") != std::string::npos) {
        why = "DATA holds a byte order mark (U+FEFF), as where two lists were joined";
        return LineKind::MALFORMED;
    }
    const size_t separator = line.find_first_of(",;");
    if (separator != std::string::npos && separator < gap) {
        why = std::string("no path after the data: DATA and the path are separated by spaces or tabs, not by '") +
              line[separator] + "'";
        return LineKind::MALFORMED;
    }
    if (gap == std::string::npos) {
        why = "no path after the data";
        return LineKind::MALFORMED;
    }
    line[gap] = '\0';
    pathAt = line.find_first_not_of(" \t", gap + 1);
    return LineKind::LABEL;
}

bool validUtf8(const std::string &text)
{
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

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

// A line to report: a label to make, or a line that fails as it is read.
struct Record {
    long line = 0;
    std::string text;       // the line; DATA ends at its NUL
    size_t pathAt = 0;
    bool label = false;
    bool utf8 = true;
    std::string failure;    // what is wrong, for a line that fails as read
    std::string note;       // printed before the line's outcome
    bool done = false;
    sys::Written written;
    bool folderMissing = false;
    bool dropped = false;   // not made: the batch was interrupted first
    bool refused = false;   // its arguments are refused: nothing to make
    std::vector<std::string> keys;  // what names its file, for later lines
    std::string folder;             // the folder part of its path


    const char *data() const { return text.c_str(); }
    std::string path() const { return text.substr(pathAt); }
};

// A folder that does not exist, named by one line or many.
struct MissingFolder {
    std::string folder, firstPath;
    long firstLine = 0, lines = 0;
    sys::Error error = 0;
};

class Batch {
public:
    Batch(const Options &o, const std::string &listName)
        : options_(o), listName_(listName), jobs_(o.jobs == 0 ? std::min(sys::processors(), AUTO_JOBS) : static_cast<unsigned>(o.jobs))
    {
    }

    int run(int fd, bool standardInput);

private:
    static void workOn(void *batch) { static_cast<Batch *>(batch)->work(); }
    void work();
    void make(Record &r);
    void readAll(int fd);
    void readAndReport(int fd);
    bool add(Record &&r);
    void report(const Record &r);
    // Prints the records that are done, in the order of the lines; waits
    // for the first of them when `wait` is true.
    void flush(bool wait);
    std::string prefix(long line) const { return listName_ + ":" + std::to_string(line); }

    const Options &options_;
    std::string listName_, listKey_, listEntry_;
    sys::FolderKeys folderKeys_;
    unsigned jobs_;
    Progress *progress_ = nullptr;

    sys::Lock lock_;
    sys::Condition workReady_;  // a label to make, or the end of the list: for the jobs
    sys::Condition labelDone_;  // a label made: for the thread that reports
    bool reporterWaits_ = false;  // it waits for labelDone_
    std::deque<Record> records_;  // read, not yet reported, in the order of the lines
    std::deque<Record *> queue_;  // labels not yet started
    // Creates and renames in one folder wait for each other in the kernel:
    // more jobs than PER_FOLDER on one folder only slow it down. A job
    // takes CHUNK labels at a time, looking at the first SCAN queued.
    static constexpr int PER_FOLDER = 2;
    // --jobs 0: more jobs than this gained nothing in the benchmark
    // (bench/cli_speed.sh): the one thread reading the list feeds about four.
    static constexpr unsigned AUTO_JOBS = 4;
    static constexpr size_t CHUNK = 8, SCAN = 64;
    std::unordered_map<std::string, int> busy_;  // jobs at work in each folder
    long maxTaken_ = 0;                          // the last line a job took
    bool take(std::vector<Record *> &chunk);
    bool namesTheList(const std::vector<std::string> &keys) const
    {
        for (const std::string &key : keys)
            if ((!listEntry_.empty() && key == listEntry_) || (!listKey_.empty() && key == listKey_))
                return true;
        return false;
    }
    bool reading_ = true;
    long finished_ = 0;           // labels made and lines failed, in any order

    // The file of each label so far: its line, and whether it was written
    // (a failed label leaves its file to a later line).
    enum class Outcome { PENDING, WRITTEN, FAILED };
    struct Claim {
        long line;
        Outcome outcome;
    };
    std::unordered_map<std::string, Claim> paths_;
    void settle(const Record &r);
    long claimedBy(const std::vector<std::string> &keys);
    bool formatNoted_ = false;
    long written_ = 0, failed_ = 0, lastLine_ = 0;
    bool stopped_ = false;  // a dropped label was reached: nothing more is reported
    bool readFailed_ = false;
    sys::Error readError_ = 0;
    std::vector<MissingFolder> missing_;
};

void Batch::settle(const Record &r)
{
    const Outcome outcome =
        r.written.code == 0 && r.written.stage == sys::Stage::LIBRARY ? Outcome::WRITTEN : Outcome::FAILED;
    for (const std::string &key : r.keys) {
        const auto claim = paths_.find(key);
        if (claim != paths_.end() && claim->second.line == r.line)
            claim->second.outcome = outcome;
    }
}

// The line that wrote the file `keys` name, waiting for a label still in
// progress; 0 when none did.
long Batch::claimedBy(const std::vector<std::string> &keys)
{
    for (const std::string &key : keys) {
        while (true) {
            Claim claim = {0, Outcome::FAILED};
            {
                sys::Held held(lock_);
                const auto found = paths_.find(key);
                if (found != paths_.end())
                    claim = found->second;
            }
            if (claim.outcome == Outcome::WRITTEN)
                return claim.line;
            if (claim.outcome == Outcome::FAILED)
                break;
            flush(true);
        }
    }
    return 0;
}

void Batch::make(Record &r)
{
    if (r.refused)
        return;
    const LabelRequest request = {r.data(), r.path(), r.utf8, options_.resolution, options_.fineMode};
    r.written = writeLabel(request);
    const std::string folder = sys::folderOf(request.path);
    r.folderMissing = r.written.code == 201 && sys::isMissing(r.written.error) && !folder.empty() &&
                      !sys::folderExists(folder, r.utf8);
}

// Takes up to CHUNK queued labels of one folder that has fewer than
// PER_FOLDER jobs at work, in the order of the lines; false when none.
bool Batch::take(std::vector<Record *> &chunk)
{
    chunk.clear();
    std::string folder;
    size_t window = std::min(queue_.size(), SCAN);
    // Chunks while the queue is long; one label at a time near its end.
    const size_t most = std::max<size_t>(1, std::min(CHUNK, queue_.size() / jobs_));
    const bool interrupted = sys::interruption() != 0;
    for (size_t i = 0; i < window && chunk.size() < most;) {
        Record *r = queue_[i];
        // Once interrupted, only the labels before the last one begun.
        if (interrupted && r->line > maxTaken_)
            break;
        if (chunk.empty() ? busy_[r->folder] >= PER_FOLDER : r->folder != folder) {
            ++i;
            continue;
        }
        folder = r->folder;
        chunk.push_back(r);
        maxTaken_ = std::max(maxTaken_, r->line);
        queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
        --window;
    }
    if (!chunk.empty())
        ++busy_[folder];
    return !chunk.empty();
}

void Batch::work()
{
    std::vector<Record *> chunk;
    sys::Held held(lock_);
    while (true) {
        while (!take(chunk) && (reading_ || !queue_.empty()) && sys::interruption() == 0)
            workReady_.wait(lock_);
        if (sys::interruption() != 0 && !queue_.empty() && queue_.back()->line > maxTaken_) {
            // Interrupted: the labels after the last one begun are dropped
            // (nothing is reported from the first of them on); those
            // before it are still made, so that the labels written are
            // the lines up to one.
            while (!queue_.empty() && queue_.back()->line > maxTaken_) {
                queue_.back()->dropped = true;
                queue_.back()->done = true;
                queue_.pop_back();
            }
            labelDone_.wakeAll();
            workReady_.wakeAll();
        }
        if (chunk.empty() && !take(chunk)) {
            if (queue_.empty() && (!reading_ || sys::interruption() != 0))
                return;
            continue;
        }
        lock_.release();
        for (Record *r : chunk)
            make(*r);
        lock_.acquire();
        for (Record *r : chunk) {
            settle(*r);
            r->done = true;
        }
        finished_ += static_cast<long>(chunk.size());
        --busy_[chunk.front()->folder];
        // A job waiting for this folder goes on; at the end, all of them end.
        if (queue_.empty() && !reading_)
            workReady_.wakeAll();
        else
            workReady_.wakeOne();
        // The reporter is woken when the jobs run short of labels, or at
        // the end of the list, not for every label.
        if (reporterWaits_ && (!reading_ || queue_.size() <= 64 * static_cast<size_t>(jobs_)))
            labelDone_.wakeAll();
    }
}

void Batch::report(const Record &r)
{
    if (r.dropped)
        stopped_ = true;
    if (stopped_)
        return;
    lastLine_ = r.line;
    if (!r.note.empty() && !options_.quiet)
        std::fputs(r.note.c_str(), stderr);
    if (!r.label) {
        ++failed_;
        std::fprintf(stderr, "%s: %s\n", prefix(r.line).c_str(), r.failure.c_str());
        return;
    }
    if (r.written.code == 0 && r.written.stage == sys::Stage::LIBRARY) {
        ++written_;
        return;
    }
    ++failed_;
    if (r.folderMissing) {
        const std::string folder = sys::folderOf(r.path());
        for (MissingFolder &m : missing_)
            if (m.folder == folder) {
                ++m.lines;
                return;
            }
        missing_.push_back({folder, r.path(), r.line, 1, r.written.error});
        return;
    }
    std::fprintf(stderr, "%s\n", failureLine(prefix(r.line), "write", r.path(), r.written.code, r.data(),
                                             r.written).c_str());
}

void Batch::flush(bool wait)
{
    while (true) {
        Record *first = nullptr;
        {
            sys::Held held(lock_);
            if (!records_.empty() && !records_.front().done && wait)
            {
                reporterWaits_ = true;
                labelDone_.wait(lock_, 250);
                reporterWaits_ = false;
                if (sys::interruption() != 0)
                    sys::wakeThreads();
            }
            if (!records_.empty() && records_.front().done)
                first = &records_.front();
        }
        if (first == nullptr) {
            long finished;
            {
                sys::Held held(lock_);
                finished = finished_;
            }
            progress_->update(finished);
            return;
        }
        progress_->clear();
        report(*first);
        sys::Held held(lock_);
        records_.pop_front();
    }
}

// Queues `r` to be made or reported; false once the batch is interrupted.
bool Batch::add(Record &&r)
{
    if (!(r.label && r.failure.empty()))
        r.label = false;
    const bool isLabel = r.label && !r.refused;
    if (!isLabel)
        r.done = true;
    Record *added;
    {
        sys::Held held(lock_);
        records_.push_back(std::move(r));
        added = &records_.back();
        if (!isLabel)
            ++finished_;
        else if (jobs_ > 1) {
            queue_.push_back(added);
            workReady_.wakeOne();
        }
    }
    if (isLabel && jobs_ == 1) {
        make(*added);
        sys::Held held(lock_);
        settle(*added);
        added->done = true;
        ++finished_;
    }
    flush(false);
    // Keep enough labels read ahead that no job waits for the next, and
    // not so many that a long list fills the memory.
    while (sys::interruption() == 0) {
        {
            sys::Held held(lock_);
            if (records_.size() < 256 * static_cast<size_t>(jobs_))
                break;
        }
        flush(true);
    }
    return sys::interruption() == 0;
}

void Batch::readAll(int fd)
{
    ListReader reader(fd);
    std::string line;
    long number = 0;
    while (sys::interruption() == 0 && reader.next(line)) {
        ++number;
        Record r;
        r.line = number;
        std::string why;
        const LineKind kind = splitLine(line, r.pathAt, why);
        if (kind == LineKind::SKIPPED)
            continue;
        r.text = std::move(line);
        line = std::string();
        if (reader.badUtf16()) {
            r.failure = "the line is not valid UTF-16";
        } else if (kind == LineKind::MALFORMED) {
            r.failure = why;
        } else {
            r.label = true;
            const std::string path = r.path();
            r.utf8 = validUtf8(path);
            const std::string folder = sys::folderOf(path);
            r.folder = folder;
            // Folders are made here, as the lines are read, so that which
            // lines name one file is known before any job starts.
            const int32_t refused = argumentCode(r.data(), options_.resolution);
            if (refused != 0) {
                // Refused by the rules of the arguments: nothing is made or claimed.
                r.refused = true;
                r.written.code = refused;
            } else if (options_.makeFolders && !sys::makeFolders(folder, r.utf8)) {
                r.failure = "cannot create the folder " + escaped(folder) + " for " + escaped(path) + ": " +
                            sys::reason(sys::lastError());
            } else if (isDescriptorName(path)) {
                // Standard output and the other descriptors take any number of labels.
            } else if (namesTheList(r.keys = sys::entryKeys(path, r.utf8, &folderKeys_))) {
                r.failure = escaped(path) + " is the list itself: not overwritten";
                r.keys.clear();
            } else {
                const long earlier = claimedBy(r.keys);
                if (earlier != 0) {
                    r.failure = escaped(path) + " is the file of line " + std::to_string(earlier) +
                                " already: not written twice";
                    r.keys.clear();
                }
                sys::Held held(lock_);
                for (const std::string &key : r.keys)
                    paths_[key] = {number, Outcome::PENDING};
            }
            if (r.failure.empty() && !formatNoted_ && namesAnotherFormat(path)) {
                formatNoted_ = true;
                r.note = "quvin: note: " + prefix(number) + ": " + escaped(path) +
                         " gets a BMP image whatever its name says (noted once for the list)\n";
            }
        }
        if (!add(std::move(r)))
            break;
    }
    if (reader.failed())
        readError_ = sys::lastError();
    readFailed_ = reader.failed();
    // A read that ended because of an interruption is no read error.
    if (sys::interruption() != 0)
        readFailed_ = false;
}

void Batch::readAndReport(int fd)
{
    readAll(fd);
    {
        sys::Held held(lock_);
        reading_ = false;
        workReady_.wakeAll();
    }
    while (true) {
        {
            sys::Held held(lock_);
            if (records_.empty())
                break;
        }
        flush(true);
    }
}

int Batch::run(int fd, bool standardInput)
{
    // The list as a path, and standard input by what it is (a file, or not).
    if (standardInput)
        listKey_ = sys::listKey(fd, "-", true);
    else
        listEntry_ = sys::entryKey(options_.list, validUtf8(options_.list), nullptr);
    const bool terminal = !options_.quiet && sys::isTerminal(2);
    Progress progress(terminal, terminal && sys::isRegularFile(fd) ? countLines(fd) : -1);
    progress_ = &progress;
    if (!options_.quiet)
        std::fputs(optionNotes(options_.resolution, options_.fineMode).c_str(), stderr);

    struct Reading {
        Batch *batch;
        int fd;
        static void run(void *r) { static_cast<Reading *>(r)->batch->readAndReport(static_cast<Reading *>(r)->fd); }
    } reading = {this, fd};
    if (jobs_ > 1) {
        // The jobs make the labels while this thread reads the list and reports.
        if (!sys::runThreads(jobs_, workOn, this, Reading::run, &reading)) {
            message("cannot start %u jobs: %s", jobs_, sys::reason(sys::lastError()).c_str());
            return 2;
        }
    } else {
        Reading::run(&reading);
    }
    progress.clear();

    for (const MissingFolder &m : missing_)
        std::fprintf(stderr, "%s: the folder %s does not exist: %ld line%s not written, the first %s (error 201: %s; "
                     "--mkdir creates missing folders)\n",
                     prefix(m.firstLine).c_str(), escaped(m.folder).c_str(), m.lines, m.lines == 1 ? "" : "s",
                     escaped(m.firstPath).c_str(), quvin::meaning(RESULT_OPEN_FAILED));
    if (readFailed_)
        message("cannot read %s: %s", listName_ == "(standard input)" ? "standard input" : listName_.c_str(),
                sys::reason(readError_).c_str());
    const int signal = sys::interruption();
    if (!options_.quiet) {
        if (signal != 0)
            std::fprintf(stderr, "%ld written, %ld failed, interrupted at line %ld\n", written_, failed_, lastLine_);
        else
            std::fprintf(stderr, "%ld written, %ld failed\n", written_, failed_);
    }
    return signal != 0 ? 128 + signal : readFailed_ ? 2 : failed_ > 0 ? 1 : 0;
}

}  // namespace

int runBatch(const Options &o)
{
    const bool standardInput = std::strcmp(o.list, "-") == 0;
    const int fd = sys::openList(o.list, validUtf8(o.list));
    if (fd < 0) {
        message("cannot read %s: %s", standardInput ? "standard input" : escaped(o.list).c_str(),
                sys::reason(sys::lastError()).c_str());
        return 2;
    }
    Batch batch(o, standardInput ? "(standard input)" : escaped(o.list));
    const int status = batch.run(fd, standardInput);
    if (!standardInput)
        sys::closeList(fd);
    return status;
}
