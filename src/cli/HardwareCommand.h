#pragma once

#include "cli/Command.h"

#include <memory>

namespace cli {

// "murello-wallpaper --hardware [--csv]": this machine's parts, as the shop's price tags write them;
// with the program's own --version and its --help. 0 when printed, 2 when the usage is wrong.
std::unique_ptr<Command> hardwareCommand();

} // namespace cli
