#pragma once

#include "cli/Command.h"

#include <memory>

namespace cli {

// "murello-wallpaper fleet DIR": every display machine's report in the shop's folder, a line each.
// 0 when listed, 2 when there is no such folder or the usage is wrong.
std::unique_ptr<Command> fleetCommand();

} // namespace cli
