#pragma once

#include "core/backends/WallpaperBackend.h"

#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <optional>

// Which backend sets the wallpaper: the one the environment forces, else the detected desktop's,
// else the fallbacks.
namespace platform {

// The desktop of the session, from XDG_CURRENT_DESKTOP and the usual fallbacks.
Desktop detectDesktop(const QProcessEnvironment& environment);

// The backend that MURELLO_WALLPAPER_BACKEND forces, for sessions detected wrongly and for tests:
// nothing when the variable is not set; an error, in *error, for a name no backend has.
std::optional<Desktop> forcedDesktop(const QProcessEnvironment& environment, QString* error);

// The backend's name for that variable.
QString desktopName(Desktop desktop);

// The backend of a desktop, running its tools through commands; null for Desktop::None.
std::unique_ptr<WallpaperBackend> makeWallpaperBackend(Desktop desktop, SystemCommands& commands);

// The backend of this session: the forced one, else the detected desktop's; for a desktop we do not
// know, the portal where it answers, else feh on a plain X server. Null, with *error set, when the
// forcing variable names no backend: that is never quietly replaced by another.
std::unique_ptr<WallpaperBackend> sessionWallpaperBackend(const QProcessEnvironment& environment,
                                                          SystemCommands& commands, QString* error);

} // namespace platform
