#pragma once

#include "imaging/OutputFlow.h"

namespace imaging {

// The real save dialog, message boxes, viewer and wallpaper of the user's desktop session.
class DesktopOutputServices final : public OutputServices {
public:
    std::optional<SaveDialogAnswer> runSaveDialog() override;
    bool confirmReplace(const QString& path) override;
    void showWarning(const QString& text) override;
    bool askOkCancel(const QString& text) override;
    void openInViewer(const QString& path) override;
    bool applyWallpaper(const QString& path) override;
};

} // namespace imaging
