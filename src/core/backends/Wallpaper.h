#pragma once

#include <QString>

namespace platform {
class WallpaperBackend;
}

namespace imaging {

// Outcome of SetActiveDesktopWallpaper: zero is success, negative values are failures.
enum WallpaperStatus : int {
    WallpaperOk = 0,
    WallpaperNoDesktop = -1, // no desktop in this session takes a wallpaper from us
    WallpaperRefused = -2,   // the desktop's tool is missing, failed or did not answer in time
};

// Makes the image file at path the desktop wallpaper of the current user, scaled to fit with its
// aspect ratio kept. False for an empty path, or when the desktop did not take it.
bool ApplyWallpaper(const QString& path, platform::WallpaperBackend* backend);

// Sets path through the session's backend; a WallpaperStatus.
int SetActiveDesktopWallpaper(const QString& path, platform::WallpaperBackend* backend);

} // namespace imaging
