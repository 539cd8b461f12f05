#pragma once

#include "platform/SystemCommands.h"

#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <optional>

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
    Dde,    // Deepin and UOS
    Ukui,   // openKylin and Kylin
    Portal, // the XDG desktop portal, for desktops we do not know and sandboxed installs
    X11,    // a plain X server: the root window through feh; the portal first where it answers
};

// The desktop of the session, from XDG_CURRENT_DESKTOP and the usual fallbacks.
Desktop detectDesktop(const QProcessEnvironment& environment);

// The backend that MURELLO_WALLPAPER_BACKEND forces, for sessions detected wrongly and for tests:
// nothing when the variable is not set; an error, in *error, for a name no backend has.
std::optional<Desktop> forcedDesktop(const QProcessEnvironment& environment, QString* error);

// The backend's name for that variable.
QString desktopName(Desktop desktop);

// Sets the desktop background of one kind of desktop, scaled to fit with its aspect ratio kept.
// Applying the same path again shows the file as it is now.
class WallpaperBackend {
public:
    virtual ~WallpaperBackend() = default;
    virtual Desktop desktop() const = 0;
    // path is absolute. True when the desktop took it.
    virtual bool setWallpaper(const QString& path) = 0;

    // Why the last setWallpaper failed, in a few Chinese words.
    const QString& failureReason() const { return m_failureReason; }

protected:
    // Notes why it failed; false, for returning.
    bool fail(const QString& reason)
    {
        m_failureReason = reason;
        return false;
    }

private:
    QString m_failureReason;
};

// The backend of a desktop, running its tools through commands; null for Desktop::None.
std::unique_ptr<WallpaperBackend> makeWallpaperBackend(Desktop desktop, SystemCommands& commands);

// The backend of this session: the forced one, else the detected desktop's; for a desktop we do not
// know, the portal where it answers, else feh on a plain X server. Null, with *error set, when the
// forcing variable names no backend: that is never quietly replaced by another.
std::unique_ptr<WallpaperBackend> sessionWallpaperBackend(const QProcessEnvironment& environment,
                                                          SystemCommands& commands, QString* error);

} // namespace platform
