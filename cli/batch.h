// SPDX-License-Identifier: MIT
// The labels of a run: the command line's one label or every line of
// --batch LIST, read, planned (what fails before anything is written: a
// line that is no label, refused arguments, the list itself, one file
// named twice, a folder that cannot be made), made by one job or more and
// reported in the order of the lines.
#pragma once

#include "options.h"

// Makes the labels `options` ask for; returns the exit status.
int runLabels(const Options &options);
