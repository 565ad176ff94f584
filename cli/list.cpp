// SPDX-License-Identifier: MIT
#include "list.h"

#include "system.h"

#include <cstring>

namespace {

void appendUtf8(std::string &text, unsigned code)
{
    if (code < 0x80) {
        text += static_cast<char>(code);
        return;
    }
    // The lead byte, then six bits a continuation byte.
    const int continuations = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    const unsigned lead[] = {0, 0xC0, 0xE0, 0xF0};
    text += static_cast<char>(lead[continuations] | (code >> (6 * continuations)));
    for (int k = continuations - 1; k >= 0; --k)
        text += static_cast<char>(0x80 | ((code >> (6 * k)) & 0x3F));
}

}  // namespace

// Reads more of the list after the bytes held; false at its end, on a read
// error (failed_) or when interrupted.
bool ListReader::more()
{
    if (end_)
        return false;
    const long n = sys::readSome(fd_, buffer_ + size_, sizeof buffer_ - size_);
    if (n <= 0) {
        end_ = true;
        failed_ = n < 0 && sys::interruption() == 0;
        return false;
    }
    size_ += static_cast<size_t>(n);
    return true;
}

// Whether a byte is held; reads the next part of the list when none is.
bool ListReader::fill()
{
    if (at_ < size_)
        return true;
    at_ = size_ = 0;
    return more();
}

// Whether the list starts with `mark`, which is then passed. Reads only
// while the bytes so far match, however few bytes each read gives.
bool ListReader::startsWith(const char *mark, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        while (size_ <= i && more()) {
        }
        if (size_ <= i || buffer_[i] != static_cast<unsigned char>(mark[i]))
            return false;
    }
    at_ = length;
    return true;
}

// The byte order mark, if any, decides; it is not part of the first line.
void ListReader::readMark()
{
    encoding_ = Encoding::UTF8;
    if (startsWith("\xFF\xFE", 2))
        encoding_ = Encoding::UTF16LE;
    else if (startsWith("\xFE\xFF", 2))
        encoding_ = Encoding::UTF16BE;
    else
        startsWith("\xEF\xBB\xBF", 3);
}

bool ListReader::nextByte(unsigned &byte)
{
    if (!fill())
        return false;
    byte = buffer_[at_++];
    return true;
}

bool ListReader::nextUnit(unsigned &unit)
{
    unsigned pair[2];
    if (!nextByte(pair[0]) || !nextByte(pair[1]))
        return false;
    unit = encoding_ == Encoding::UTF16LE ? pair[1] << 8 | pair[0] : pair[0] << 8 | pair[1];
    return true;
}

bool ListReader::nextCodePoint(unsigned &code)
{
    if (!nextUnit(code))
        return false;
    if (code >= 0xD800 && code < 0xDC00) {
        unsigned low = 0;
        if (nextUnit(low) && low >= 0xDC00 && low < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        else {
            // A lone high surrogate: the unit after it is lost, unless it
            // ends the line.
            badUtf16_ = true;
            code = low == '\n' || low == '\r' ? low : 0xFFFD;
        }
    } else if (code >= 0xDC00 && code < 0xE000) {
        badUtf16_ = true;
        code = 0xFFFD;
    }
    return true;
}

bool ListReader::next(std::string &line)
{
    if (encoding_ == Encoding::UNKNOWN)
        readMark();
    line.clear();
    badUtf16_ = false;
    if (encoding_ == Encoding::UTF8)
        return nextUtf8(line);
    bool any = false;
    unsigned c;
    while (nextCodePoint(c)) {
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
        appendUtf8(line, c);
    }
    return any && !failed_ && sys::interruption() == 0;
}

// A UTF-8 list's line: the bytes up to its end, taken from the buffer in
// runs rather than one by one.
bool ListReader::nextUtf8(std::string &line)
{
    bool any = false;
    while (fill()) {
        if (afterCr_) {
            afterCr_ = false;
            if (buffer_[at_] == '\n') {
                ++at_;  // CRLF: the LF of a line already ended
                continue;
            }
        }
        any = true;
        size_t end = at_;
        while (end < size_ && buffer_[end] != '\n' && buffer_[end] != '\r')
            ++end;
        line.append(reinterpret_cast<const char *>(buffer_ + at_), end - at_);
        at_ = end;
        if (end < size_) {
            afterCr_ = buffer_[at_++] == '\r';
            return true;
        }
    }
    return any && !failed_ && sys::interruption() == 0;
}

LineKind splitLine(std::string &line, size_t &pathAt, std::string &why)
{
    size_t size = line.size();
    while (size > 0 && (line[size - 1] == ' ' || line[size - 1] == '\t'))
        --size;
    line.resize(size);
    if (size == 0 || line[0] == '#')
        return LineKind::SKIPPED;
    const char *text = line.data();
    if (std::memchr(text, '\0', size) != nullptr) {
        why = "the line holds a NUL byte";
        return LineKind::MALFORMED;
    }
    // DATA runs to the first space or tab; only its bytes are looked at
    // for a byte order mark and for a separator put in place of the gap.
    size_t gap = 0;
    const char *separator = nullptr;
    bool mark = false;
    for (; gap < size && text[gap] != ' ' && text[gap] != '\t'; ++gap) {
        const char c = text[gap];
        if (separator == nullptr && (c == ',' || c == ';'))
            separator = text + gap;
        if (c == '\xEF' && gap + 2 < size && text[gap + 1] == '\xBB' && text[gap + 2] == '\xBF')
            mark = true;
    }
    if (gap == 0) {
        why = "the line starts with a space or tab, not with DATA";
        return LineKind::MALFORMED;
    }
    if (mark) {
        why = "DATA holds a byte order mark (U+FEFF), as where two lists were joined";
        return LineKind::MALFORMED;
    }
    if (separator != nullptr) {
        why = std::string("no path after the data: DATA and the path are separated by spaces or tabs, not by '") +
              *separator + "'";
        return LineKind::MALFORMED;
    }
    if (gap == size) {
        why = "no path after the data";
        return LineKind::MALFORMED;
    }
    line[gap] = '\0';
    pathAt = gap + 1;
    while (line[pathAt] == ' ' || line[pathAt] == '\t')
        ++pathAt;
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
