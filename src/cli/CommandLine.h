#pragma once

#include <optional>

// The program's command line: with no arguments nothing happens here and the window opens; with
// arguments, the command they name (batch, follow, fleet, catalog, or the program's own options
// such as --hardware) runs, and its exit status comes back.
std::optional<int> runCommandLine(int argc, char* argv[]);
