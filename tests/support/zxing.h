// SPDX-License-Identifier: MIT
// zxing-cpp's ZXingReader as a judge of a file: the element string it read,
// the format and the symbology identifier it reports.
#pragma once

#include "support/tools.h"

#include <regex>
#include <string>

struct ZxingReading {
    bool decoded = false;
    std::string elementString, format, identifier;
    std::string output;  // all ZXingReader printed, for messages
};

// What ZXingReader printed for one symbol. Its "Text:" line gives a GS1
// element string as versions print it: bare ("9195990...", 1.4) or in its
// human-readable form with each Application Identifier in parentheses
// ("(91)95990...", 2.3). The element string is the same either way: the
// parentheses are dropped, as the data hold digits only.
inline ZxingReading parseZxingOutput(const std::string &output)
{
    ZxingReading reading;
    reading.output = output;
    static const std::regex text("Text: *\"([^\"]*)\""), identifier("Identifier: *(\\S+)"),
        format("Format: *(\\S+)");
    std::smatch m;
    if (!std::regex_search(output, m, text))
        return reading;
    reading.decoded = true;
    for (char c : m[1].str())
        if (c != '(' && c != ')')
            reading.elementString += c;
    if (std::regex_search(output, m, format))
        reading.format = m[1].str();
    if (std::regex_search(output, m, identifier))
        reading.identifier = m[1].str();
    return reading;
}

// Reads the image file at `path` as Code 128 with the ZXingReader at `zxing`.
inline ZxingReading readWithZxing(const std::string &zxing, const std::string &path)
{
    return parseZxingOutput(commandOutput(shellQuote(zxing) + " -format Code128 " + shellQuote(path) + " 2>&1"));
}
