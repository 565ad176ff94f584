// SPDX-License-Identifier: MIT
// Reading a list: its lines, in any line end and encoding, and what each
// line holds.
#pragma once

#include <cstddef>
#include <string>

// One line of the list at a time, without its line end, from a descriptor:
// LF, CRLF and CR alone end a line; a UTF-8 byte order mark is skipped and
// a list that starts with a UTF-16 one (either order) is read as UTF-16 and
// given as UTF-8. A line may hold any bytes, NUL included.
class ListReader {
public:
    explicit ListReader(int fd) : fd_(fd) {}
    ListReader(const ListReader &) = delete;
    ListReader &operator=(const ListReader &) = delete;

    // False at the end, on a read error (failed() is true) or when
    // interrupted.
    bool next(std::string &line);
    bool failed() const { return failed_; }
    // Whether the last line held UTF-16 that is not valid.
    bool badUtf16() const { return badUtf16_; }

private:
    enum class Encoding { UNKNOWN, UTF8, UTF16LE, UTF16BE };
    bool more();
    bool fill();
    bool startsWith(const char *mark, size_t length);
    void readMark();
    bool nextByte(unsigned &byte);
    bool nextUnit(unsigned &unit);
    // The next code point of a UTF-16 list; false at the end.
    bool nextCodePoint(unsigned &code);
    bool nextUtf8(std::string &line);

    int fd_;
    Encoding encoding_ = Encoding::UNKNOWN;
    unsigned char buffer_[65536];
    size_t at_ = 0, size_ = 0;
    bool end_ = false, failed_ = false, badUtf16_ = false, afterCr_ = false;
};

// What a line of the list is.
enum class LineKind { SKIPPED, LABEL, MALFORMED };

// Classifies `line`, whose blanks at the end are dropped first. For a label,
// cuts it into DATA and the path (from `pathAt`) by writing a NUL after
// DATA; for a malformed line, `why` says what is wrong.
LineKind splitLine(std::string &line, size_t &pathAt, std::string &why);

bool validUtf8(const std::string &text);
