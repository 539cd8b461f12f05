#include "core/backends/Wallpaper.h"

#include "core/backends/WallpaperBackend.h"

#include <QFileInfo>

namespace imaging {

int SetActiveDesktopWallpaper(const QString& path, platform::WallpaperBackend* backend)
{
    if (backend == nullptr) {
        return WallpaperNoDesktop;
    }
    return backend->setWallpaper(path) ? WallpaperOk : WallpaperRefused;
}

bool ApplyWallpaper(const QString& path, platform::WallpaperBackend* backend)
{
    if (path.isEmpty()) {
        return false;
    }
    // Absolute, so that no tool can take the name for an option. Every desktop here takes the
    // saved PNG, JPEG or BMP as it is.
    return SetActiveDesktopWallpaper(QFileInfo(path).absoluteFilePath(), backend) >= 0;
}

} // namespace imaging
