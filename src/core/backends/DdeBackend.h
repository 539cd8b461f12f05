#pragma once

#include "core/backends/WallpaperBackend.h"

#include <QStringList>

namespace platform {

// Deepin's desktop (Deepin, UOS): its Appearance service sets one picture per monitor, and its
// Display service lists the monitors. Both under the names of the newer releases, else the older ones.
class DdeBackend : public WallpaperBackend {
public:
    explicit DdeBackend(SystemCommands& commands)
        : m_commands(commands)
    {}
    Desktop desktop() const override { return Desktop::Dde; }
    bool setWallpaper(const QString& path) override;

private:
    QStringList monitorNames(const QString& display, const QString& monitorInterface);

    SystemCommands& m_commands;
};

} // namespace platform
