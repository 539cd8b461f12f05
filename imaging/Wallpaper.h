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

// Systems from this major version on take the saved PNG, JPEG or BMP as it is; older ones are
// given a BMP copy made beside the preview. Every desktop here counts as current.
inline constexpr int kCurrentSystemVersion = 6;
int systemMajorVersion();

// Makes the image file at path the desktop wallpaper of the current user, scaled to fit with its
// aspect ratio kept. False for an empty path, or when the desktop did not take it.
bool ApplyWallpaper(const QString& path, platform::WallpaperBackend* backend,
                    int majorVersion = systemMajorVersion());

// Sets path through the session's backend; a WallpaperStatus.
int SetActiveDesktopWallpaper(const QString& path, platform::WallpaperBackend* backend);

// Name of the BMP copy that older systems get, in the private temporary directory.
inline constexpr auto kBmpCopyFileName = u"wallpapertmp.bmp";

} // namespace imaging
