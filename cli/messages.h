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

// Why the library refused DATA with 102 or 110, from the rules quvin.h
// states: for 102 the length, for 110 the first pair of characters that is
// not two digits. "" when nothing explains the code.
std::string refusal(int32_t code, const char *data);

// The line for a label that failed, after PREFIX ("quvin", "LIST:LINE"):
//   1xx: PREFIX: what is wrong (error NNN: meaning)
//   2xx: PREFIX: cannot VERB PATH: error NNN (meaning): reason
std::string failureLine(const std::string &prefix, const char *verb, const std::string &path, int32_t code,
                        const char *data, const sys::Written &written);

// Whether `path` names an image format other than BMP (x.png, x.JPG).
bool namesAnotherFormat(const std::string &path);

// The notes on the options that change nothing: the resolution that gives
// the 300-pixel image anyway, a fine mode without resolution 600. One line
// each, "" for none.
std::string optionNotes(int32_t resolution, int32_t fineMode);

// The code EAN128 returns for these arguments by the rules quvin.h states
// (102 for the length of DATA or the resolution, 110 for a pair that is not
// two digits), 0 when it takes them.
int32_t argumentCode(const char *data, int32_t resolution);

// Whether the library takes `resolution` (QUVIN_RESOLUTIONS).
bool acceptedResolution(int32_t resolution);
// "resolution N is not 300, 400, 600 or 1200 (error 102: ...)"
std::string resolutionRefusal(int32_t resolution);
