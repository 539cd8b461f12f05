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

// Where no installed font writes Chinese, the fonts in folder join this process's font
// configuration (the system's and child processes' stay as they are), with the rules of the
// folder's fonts.conf where there is one. False, with nothing
// changed, when folder does not exist or an installed font already writes Chinese.
bool useFontsWhereNoneWritesChinese(const QString& folder);

} // namespace platform
