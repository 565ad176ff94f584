// SPDX-License-Identifier: MIT
// quvin for C++17: what each result code of EAN128 means, in the words the
// quvin command and every binding use (the comments of the codes in
// quvin.h).
#ifndef QUVIN_HPP
#define QUVIN_HPP

#include "quvin.h"

namespace quvin {

// The meaning of a result code of EAN128, or "an unknown result code".
constexpr const char *meaning(int code) noexcept
{
    switch (code) {
    case RESULT_OK: return "the file was written completely and closed";
    case RESULT_BAD_LAYOUT: return "the layout code is not 10";
    case RESULT_BAD_ARGUMENT: return "an argument is not accepted";
    case RESULT_BAD_DATA: return "a data pair is not two digits";
    case RESULT_OPEN_FAILED: return "the file could not be created";
    case RESULT_HEADER_WRITE_FAILED: return "the header did not reach the file";
    case RESULT_LEGEND_WRITE_FAILED: return "a legend row did not reach the file";
    case RESULT_BAR_WRITE_FAILED: return "a bar row did not reach the file, or closing it failed";
    default: return "an unknown result code";
    }
}

}  // namespace quvin

#endif  // QUVIN_HPP
