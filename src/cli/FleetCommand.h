#pragma once

#include "cli/Command.h"

#include <memory>

namespace cli {

// "murello-wallpaper fleet DIR [--sheet SOURCE]": every display machine's state from its report in
// the shop's folder, against the sheet where one is given, a line each. 0 when nobody needs to
// look, 1 when a machine needs a person, 2 when the folder cannot be read or the usage is wrong.
std::unique_ptr<Command> fleetCommand();

} // namespace cli
