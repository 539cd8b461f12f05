#pragma once

#include "core/backends/WallpaperBackend.h"

#include <memory>

namespace platform {

// A desktop we do not know: the portal where one answers, else the next way there is (feh on a
// plain X server), else nothing.
class FallbackBackend : public WallpaperBackend {
public:
    FallbackBackend(std::unique_ptr<WallpaperBackend> next, SystemCommands& commands)
        : m_next(std::move(next))
        , m_commands(commands)
    {}
    Desktop desktop() const override { return m_next ? m_next->desktop() : Desktop::None; }
    bool setWallpaper(const QString& path) override;

private:
    std::unique_ptr<WallpaperBackend> m_next;
    SystemCommands& m_commands;
};

} // namespace platform
