#pragma once

#include <optional>

// The program's command line: with no arguments nothing happens here and the window opens; with
// arguments, what they ask for is done without a display, and the exit status comes back.
std::optional<int> runCommandLine(int argc, char* argv[]);
