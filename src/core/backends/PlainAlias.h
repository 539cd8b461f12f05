#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace platform {

// True when every character of path stands for itself in any shell-like language: letters and
// digits (any script), "/", ".", "_", "-" and "+". No quoting, expansion or splitting touches it.
bool isPlainPath(QStringView path);

// A symbolic link with a plain name (see isPlainPath) that points at target, for tools that read a
// path through a language of their own. It lives in the program's data folder, else in the
// private temporary directory; each call replaces it atomically, so a reader sees the old link or
// the new one. Empty when neither folder has a plain name or the link could not be made. Links of
// other names (plain too) stand beside it, one for each picture a tool shows at once.
std::optional<QString> plainAlias(const QString& target, const QString& name = QStringLiteral("wallpaper"));

} // namespace platform
