#pragma once

#include <QString>

#include <cstdio>

namespace cli {

// Writes text in the terminal's encoding and flushes it, so that lines from the working threads and
// the progress bar come out in the order they were said.
void print(std::FILE* stream, const QString& text);

} // namespace cli
