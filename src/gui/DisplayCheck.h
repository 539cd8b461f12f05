#pragma once

#include <QString>

namespace platform {

// Why the program cannot open a window on an X server, or an empty text when it can or when
// another windowing system is chosen. Asked before the application object is made, which aborts
// on a missing display with a message that does not say what to do.
QString missingDisplayReason();

} // namespace platform
