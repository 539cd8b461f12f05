#pragma once

#include "core/backends/WallpaperBackend.h"

#include <QStringList>

namespace platform {

// XFCE: xfconf-query on every monitor's and workspace's backdrop.
class XfceBackend : public WallpaperBackend {
public:
    explicit XfceBackend(SystemCommands& commands)
        : m_commands(commands)
    {}
    Desktop desktop() const override { return Desktop::Xfce; }
    bool setWallpaper(const QString& path) override;

private:
    CommandResult xfconf(QStringList arguments);

    SystemCommands& m_commands;
};

} // namespace platform
