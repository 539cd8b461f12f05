#pragma once

#include "core/backends/SystemCommands.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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

// A picture for one monitor, the monitor named as the system names its output ("HDMI-1").
struct MonitorPicture {
    QString monitor;
    QString path;
};

// Sets the desktop background of one kind of desktop, scaled to fit with its aspect ratio kept.
// Applying the same path again shows the file as it is now.
class WallpaperBackend {
public:
    virtual ~WallpaperBackend() = default;
    virtual Desktop desktop() const = 0;
    // path is absolute. True when the desktop took it.
    virtual bool setWallpaper(const QString& path) = 0;
    // Whether the desktop has a lock-screen picture this backend can set, and setting it.
    virtual bool hasLockScreen() const { return false; }
    virtual bool setLockScreen(const QString&)
    {
        return fail(QStringLiteral("这个桌面的锁屏图片不能由程序设置"));
    }

    // Whether the desktop shows a picture of its own on each monitor, and setting them: each
    // monitor named gets its picture, any other the first one.
    virtual bool setsPerMonitor() const { return false; }
    virtual bool setMonitorWallpapers(const std::vector<MonitorPicture>& pictures)
    {
        return pictures.empty() ? fail(QStringLiteral("没有要设置的图片"))
                                : setWallpaper(pictures.front().path);
    }
    // Every picture the desktop shows now, as absolute paths (an empty one for a setting that is not
    // a file); nothing where this desktop does not say.
    virtual std::optional<QStringList> shownWallpapers() { return std::nullopt; }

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

// A file URI with every character outside the unreserved set percent-encoded, quotes included.
QString fileUri(const QString& path);

// What went wrong with a tool, in a few words for the user.
QString toolFailure(const QString& program, const CommandResult& result);

} // namespace platform
