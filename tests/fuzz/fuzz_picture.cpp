// Any bytes as a shop's own background picture: looked at, refused or decoded at the wallpaper's
// size and laid over it, never a crash, and what is laid over it has the wallpaper's size.
#include "FuzzSupport.h"
#include "core/imaging/ShopPicture.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QString& picturePath()
{
    static QTemporaryDir folder;
    static QString path = folder.filePath(QStringLiteral("picture"));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    QFile file(picturePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(bytes), qint64(size)) != qint64(size)) {
        return 0;
    }
    file.close();
    const imaging::PictureCheck check = imaging::checkPictureFile(picturePath());
    if (!check.error.isEmpty()) {
        return 0;
    }
    if (check.size.isEmpty() ||
        qint64(check.size.width()) * check.size.height() > imaging::kMaxPicturePixels) {
        __builtin_trap();
    }
    const QSize wallpaper(1920, 1200);
    const QImage picture = imaging::loadPictureCovering(picturePath(), {wallpaper, QSize(1920, 1080)});
    if (picture.isNull()) {
        return 0; // the header was whole, the pixels are not
    }
    if (imaging::coverPicture(picture, wallpaper).size() != wallpaper ||
        imaging::coverPicture(picture, QSize(1920, 1080)).size() != QSize(1920, 1080)) {
        __builtin_trap();
    }
    return 0;
}
