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
    bool setsPerMonitor() const override { return true; }
    bool setMonitorWallpapers(const std::vector<MonitorPicture>& pictures) override;
    std::optional<QStringList> shownWallpapers() override;

private:
    CommandResult xfconf(QStringList arguments);
    // The picture property of every monitor and workspace.
    std::optional<QStringList> imageProperties();

    SystemCommands& m_commands;
};

} // namespace platform
