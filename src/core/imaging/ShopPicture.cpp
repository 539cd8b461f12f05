#include "core/imaging/ShopPicture.h"

#include "core/imaging/EmbeddedImages.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace imaging {
namespace {

// The smallest size of the picture's shape that covers cover.
QSize coveringSize(QSize picture, QSize cover)
{
    const double scale =
        std::max(double(cover.width()) / picture.width(), double(cover.height()) / picture.height());
    return {std::max(cover.width(), int(std::ceil(picture.width() * scale - 1e-9))),
            std::max(cover.height(), int(std::ceil(picture.height() * scale - 1e-9)))};
}

bool turnsSideways(const QImageReader& reader)
{
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

} // namespace

PictureCheck checkPictureFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const QFileInfo info(path);
    if (!info.exists()) {
        return {{}, QStringLiteral("找不到背景图片“%1”。").arg(path)};
    }
    if (info.size() > kMaxPictureFileBytes) {
        return {{},
                QStringLiteral("背景图片“%1”有 %2 MB，太大：最多 %3 MB。")
                    .arg(name)
                    .arg(std::ceil(double(info.size()) / (1 << 20)))
                    .arg(kMaxPictureFileBytes >> 20)};
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!reader.canRead() || !stored.isValid() || stored.isEmpty()) {
        return {{}, QStringLiteral("读不出背景图片“%1”。").arg(path)};
    }
    if (qint64(stored.width()) * stored.height() > kMaxPicturePixels) {
        return {{},
                QStringLiteral("背景图片“%1”是 %2×%3 像素，太大：最多 %4 亿像素。")
                    .arg(name)
                    .arg(stored.width())
                    .arg(stored.height())
                    .arg(double(kMaxPicturePixels) / 1e8)};
    }
    return {turnsSideways(reader) ? stored.transposed() : stored, {}};
}

QImage loadPictureCovering(const QString& path, QSize cover)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty() ||
        qint64(stored.width()) * stored.height() > kMaxPicturePixels) {
        return {};
    }
    const bool sideways = turnsSideways(reader);
    const QSize upright = sideways ? stored.transposed() : stored;
    const QSize wanted = coveringSize(upright, cover);
    if (wanted.width() >= upright.width()) {
        // Not larger than needed: decoded as it is (and enlarged by the caller).
        return loadPictureFile(path);
    }
    // Scaled while decoding: the whole picture at full size is never held.
    reader.setScaledSize(sideways ? wanted.transposed() : wanted);
    reader.setAllocationLimit(int((qint64(wanted.width()) * wanted.height() * 16) >> 20) + 64);
    return reader.read();
}

QImage coverPicture(const QImage& picture, QSize size)
{
    if (picture.isNull() || picture.size() == size) {
        return picture;
    }
    const QSize scaled = coveringSize(picture.size(), size);
    const QImage covering = picture.size() == scaled
                                ? picture
                                : picture.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return covering.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2,
                         size.width(), size.height());
}

} // namespace imaging
