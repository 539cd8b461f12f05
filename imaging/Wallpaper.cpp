#include "imaging/Wallpaper.h"

#include "imaging/ImageExport.h"
#include "platform/PrivateTempDir.h"
#include "platform/WallpaperBackends.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace imaging {
namespace {

// The picture at path written as BMP into the private temporary directory; empty when that
// could not be done.
QString makeBmpCopy(const QString& path)
{
    const auto directory = platform::privateTempDirectory(platform::DirectoryAccess::Create);
    if (!directory) {
        return {};
    }
    const QString copy = QDir(*directory).filePath(QString::fromUtf16(kBmpCopyFileName));
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull() || SaveBitmapAs(picture, copy, kBmpMime) != SaveOk) {
        return {};
    }
    return copy;
}

} // namespace

int systemMajorVersion()
{
    return kCurrentSystemVersion;
}

int SetActiveDesktopWallpaper(const QString& path, platform::WallpaperBackend* backend)
{
    if (backend == nullptr) {
        return WallpaperNoDesktop;
    }
    return backend->setWallpaper(path) ? WallpaperOk : WallpaperRefused;
}

bool ApplyWallpaper(const QString& path, platform::WallpaperBackend* backend, int majorVersion)
{
    if (path.isEmpty()) {
        return false;
    }
    // Absolute, so that no tool can take the name for an option.
    const QString saved = QFileInfo(path).absoluteFilePath();
    QString bmpCopy;
    if (majorVersion < kCurrentSystemVersion) {
        // The extension is what follows the last dot of the whole path, directories included.
        const qsizetype dot = saved.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot < 0 ? QString() : saved.mid(dot + 1);
        if (extension.compare(QLatin1String("bmp"), Qt::CaseInsensitive) != 0) {
            bmpCopy = makeBmpCopy(saved);
        }
    }
    // The saved file itself is applied: a setting that pointed at the copy would outlive it.
    const int status = SetActiveDesktopWallpaper(saved, backend);
    if (!bmpCopy.isEmpty()) {
        QFile::remove(bmpCopy);
    }
    return status >= 0;
}

} // namespace imaging
