// SPDX-License-Identifier: MIT
#include "list.h"

#include "system.h"

#include <cstring>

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

void ListReader::readMark()
{
    // The byte order mark, if any, decides; it is not part of the first line.
    encoding_ = Encoding::UTF8;
    unsigned char start[3];
    size_t have = 0;
    while (have < 3 && fill()) {
        start[have++] = buffer_[at_++];
        if (have == 2 && start[0] == 0xFF && start[1] == 0xFE) {
            encoding_ = Encoding::UTF16LE;
            return;
        }
        if (have == 2 && start[0] == 0xFE && start[1] == 0xFF) {
            encoding_ = Encoding::UTF16BE;
            return;
        }
        if (have == 3 && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF)
            return;
        const bool mayBeMark = (have == 1 && (start[0] == 0xEF || start[0] == 0xFF || start[0] == 0xFE)) ||
                               (have == 2 && start[0] == 0xEF && start[1] == 0xBB);
        if (!mayBeMark)
            break;
    }
    // Bytes read that were no mark are the list's first.
    std::memcpy(decoded_, start, have);
    decodedAt_ = 0;
    decodedSize_ = have;
}

bool ListReader::decodeUtf16()
{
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
    return true;
}

bool ListReader::nextByte(char &c)
{
    if (encoding_ == Encoding::UNKNOWN)
        readMark();
    if (decodedAt_ >= decodedSize_) {
        if (encoding_ == Encoding::UTF8) {
            if (!fill())
                return false;
            c = static_cast<char>(buffer_[at_++]);
            return true;
        }
        if (!decodeUtf16())
            return false;
    }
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
    const size_t mark = line.find("\xEF\xBB\xBF");
    if (mark != std::string::npos && (gap == std::string::npos || mark + 3 <= gap)) {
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
