#pragma once

#include <QString>

namespace platform {

// The installed family the system's font configuration picks for a requested family when text is
// Simplified Chinese: the family itself when installed, else its configured substitute. Empty when
// the font configuration cannot answer.
QString substituteFamily(const QString& family);

// True when a font of this family (under any of its names) is installed.
bool isFamilyInstalled(const QString& family);

// True when some installed font has a glyph for every character of text.
bool anyFontCovers(const QString& text);

} // namespace platform
