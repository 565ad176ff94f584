// SPDX-License-Identifier: MIT
// Outside programs the tests consult as independent judges: bar code readers
// and another encoder. Where one is missing a test skips with a message; in
// CI (CI=true) a missing tool fails the test, so CI can never skip quietly.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

// The full path of `name` found on PATH, or "" when it is not installed.
inline std::string findTool(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        struct stat st;
        if (end > start && ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

inline bool runningInCi()
{
    const char *ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// Looks the tool up into `var`; skips the test without it, or fails in CI.
#define REQUIRE_TOOL(var, name, package)                                                         \
    const std::string var = findTool(name);                                                      \
    if (var.empty()) {                                                                           \
        if (runningInCi())                                                                       \
            FAIL() << name " is not installed (Debian package " package ")";                     \
        GTEST_SKIP() << name " is not installed (Debian package " package "); test skipped";     \
    }

// `text` quoted for the shell.
inline std::string shellQuote(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command and returns what it printed on standard output.
inline std::string commandOutput(const std::string &command)
{
    std::string output;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        output.append(chunk.data(), n);
    ::pclose(pipe);
    return output;
}
