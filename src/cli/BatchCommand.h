#pragma once

#include "cli/Command.h"

#include <memory>

namespace cli {

// "murello-wallpaper batch …": wallpapers for every row of a spreadsheet, or the sheet to fill in.
// Its exit status: 0 when every row was made, 1 when some were not, 2 when nothing could be read or
// the usage is wrong.
std::unique_ptr<Command> batchCommand();

} // namespace cli
