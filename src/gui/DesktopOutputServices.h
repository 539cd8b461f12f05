#pragma once

#include "core/wallpaper/OutputFlow.h"

#include <chrono>

namespace imaging {

// The real save dialog, message boxes, viewer and wallpaper of the user's desktop session.
class DesktopOutputServices final : public OutputServices {
public:
    // How long setting the wallpaper may take: one call to a desktop tool, and the whole of it.
    struct WallpaperLimits {
        std::chrono::milliseconds perCall = std::chrono::seconds(10);
        std::chrono::milliseconds whole = std::chrono::seconds(20);
    };

    DesktopOutputServices() = default;
    explicit DesktopOutputServices(WallpaperLimits limits)
        : m_limits(limits)
    {}

    std::optional<SaveDialogAnswer> runSaveDialog() override;
    bool confirmReplace(const QString& path) override;
    void showWarning(const QString& text) override;
    bool askOkCancel(const QString& text) override;
    bool askGenerateAnyway(const QString& text) override;
    void openInViewer(const QString& path) override;
    // Runs on a thread of its own while the window goes on painting and answering the desktop,
    // with a busy cursor; keys and clicks wait until it is done.
    WallpaperOutcome applyWallpaper(const QString& path) override;

private:
    WallpaperLimits m_limits;
};

} // namespace imaging
