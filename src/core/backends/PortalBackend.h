#pragma once

#include "core/backends/WallpaperBackend.h"

namespace platform {

// The XDG desktop portal's Wallpaper interface: whatever desktop implements it.
class PortalBackend : public WallpaperBackend {
public:
    explicit PortalBackend(SystemCommands& commands)
        : m_commands(commands)
    {}
    Desktop desktop() const override { return Desktop::Portal; }
    bool setWallpaper(const QString& path) override;

    // Whether a portal with the Wallpaper interface answers on the session bus.
    static bool answers(SystemCommands& commands);

private:
    SystemCommands& m_commands;
};

} // namespace platform
