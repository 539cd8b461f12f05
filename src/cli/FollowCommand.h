#pragma once

#include "cli/Command.h"

#include <memory>

namespace cli {

// "murello-wallpaper follow …": this machine draws its own row of the shop's sheet at its screen's
// size and sets it as the wallpaper; or says what it shows. Its exit status: 0 when the wallpaper
// was set (or the status printed), 1 when it was not and the one shown stays, 2 when the usage is
// wrong or there is no desktop.
std::unique_ptr<Command> followCommand();

} // namespace cli
