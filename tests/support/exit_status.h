// SPDX-License-Identifier: MIT
// A child process's end in one number, for the tests' messages and checks.
#pragma once

#include <string>
#include <sys/wait.h>

// What waitForChild's raw status `raw` (support/child.h) says: the child's
// exit status, -N when signal N ended it, or CHILD_LOST when it was killed
// for taking too long, could not be waited for, or neither exited nor was
// signalled.
constexpr int CHILD_LOST = -1000;
inline int statusOf(int raw)
{
    if (raw < 0)
        return CHILD_LOST;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? -WTERMSIG(raw) : CHILD_LOST;
}

// A status from statusOf in words, for a test's message.
inline std::string describeStatus(int status)
{
    if (status == CHILD_LOST)
        return "no status (killed for taking too long, or not waited for)";
    if (status < 0)
        return "signal " + std::to_string(-status);
    return "exit status " + std::to_string(status);
}
