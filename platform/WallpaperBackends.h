#pragma once

#include "platform/SystemCommands.h"

#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace platform {

enum class Desktop {
    None, // no desktop we know how to set a wallpaper on
    Gnome,
    Plasma,
    Xfce,
    Cinnamon,
    Mate,
    Lxqt,
    Sway,
    X11, // a plain X server: the root window through feh
};

// The desktop of the session, from XDG_CURRENT_DESKTOP and the usual fallbacks.
Desktop detectDesktop(const QProcessEnvironment& environment);

// Sets the desktop background of one kind of desktop, scaled to fit with its aspect ratio kept.
// Applying the same path again shows the file as it is now.
class WallpaperBackend {
public:
    virtual ~WallpaperBackend() = default;
    virtual Desktop desktop() const = 0;
    // path is absolute. True when the desktop took it.
    virtual bool setWallpaper(const QString& path) = 0;
};

// The backend of a desktop, running its tools through commands; null for Desktop::None.
std::unique_ptr<WallpaperBackend> makeWallpaperBackend(Desktop desktop, SystemCommands& commands);

} // namespace platform
