#pragma once

#include "cli/Command.h"

#include <memory>

namespace cli {

// "murello-wallpaper catalog …": the shop's model catalog imported, exported or set back to the
// built-in one, without a display. Its exit status: 0 done, 1 refused (nothing changed), 2 the
// usage is wrong.
std::unique_ptr<Command> catalogCommand();

} // namespace cli
