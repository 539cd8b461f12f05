#pragma once

#include "core/backends/WallpaperBackend.h"

namespace platform {

// sway reads its command through a language of its own and then expands the file name as a shell
// word (wordexp, with command substitution allowed), with rules no quoting survives intact. So it
// never sees the user's path: it gets a link with a plain name that points at the picture.
class SwayBackend : public WallpaperBackend {
public:
    explicit SwayBackend(SystemCommands& commands)
        : m_commands(commands)
    {}
    Desktop desktop() const override { return Desktop::Sway; }
    bool setWallpaper(const QString& path) override;
    bool setsPerMonitor() const override { return true; }
    bool setMonitorWallpapers(const std::vector<MonitorPicture>& pictures) override;

private:
    SystemCommands& m_commands;
};

} // namespace platform
