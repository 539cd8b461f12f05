#pragma once

#include <QString>

namespace platform {

// The installed family the system's font configuration picks for a requested family when text is
// Simplified Chinese: the family itself when installed, else its configured substitute. Empty when
// the font configuration cannot answer.
QString substituteFamily(const QString& family);

} // namespace platform
