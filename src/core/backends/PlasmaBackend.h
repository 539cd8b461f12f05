#pragma once

#include "core/backends/WallpaperBackend.h"

namespace platform {

// KDE Plasma: a script for its shell, over D-Bus.
class PlasmaBackend : public WallpaperBackend {
public:
    explicit PlasmaBackend(SystemCommands& commands)
        : m_commands(commands)
    {}
    Desktop desktop() const override { return Desktop::Plasma; }
    bool setWallpaper(const QString& path) override;

private:
    SystemCommands& m_commands;
};

} // namespace platform
