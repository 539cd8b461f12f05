#pragma once

#include "cli/Command.h"

#include <memory>

namespace cli {

// "murello-wallpaper history …": the price history's shop sales imported, or what it holds written
// out, without a display. Its exit status: 0 done, 1 not done or some rows refused, 2 the usage is
// wrong.
std::unique_ptr<Command> historyCommand();

} // namespace cli
