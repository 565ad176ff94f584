// SPDX-License-Identifier: MIT
// What the command prints: the meaning of a result code with what exactly
// was wrong, notes, and paths shown so that a terminal prints them as they
// are.
#pragma once

#include "system.h"

#include <cstdarg>
#include <cstdint>
#include <string>

// "quvin: " and the message, on a line of its own on stderr.
void message(const char *format, ...);
void vmessage(const char *format, std::va_list args);

// `text` for a message: control characters (C0, DEL and the C1 controls
// of UTF-8) as \r, \n, \t or \xNN, so that a terminal shows the path and
// obeys none of it; the rest as it is.
std::string escaped(const std::string &text);

// The line for a label whose file failed, after PREFIX ("quvin",
// "LIST:LINE"): PREFIX: cannot VERB PATH: error NNN (meaning): reason
std::string failureLine(const std::string &prefix, const char *verb, const std::string &path,
                        const sys::Written &written);

// Whether `path` names an image format other than BMP (x.png, x.JPG).
bool namesAnotherFormat(const std::string &path);

// The notes on the options that change nothing: the resolution that gives
// the 300-pixel image anyway, a fine mode without resolution 600 (the
// resolution is one the library takes). One line each, "" for none.
std::string optionNotes(int32_t resolution, int32_t fineMode);
