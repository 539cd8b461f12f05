#include "core/imaging/ShopPicture.h"

#include "core/imaging/EmbeddedImages.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace imaging {
namespace {

constexpr int kMaxDecodingMiB = 512;

// The middle of a picture of size picture in the shape of shape.
QRect centralCrop(QSize picture, QSize shape)
{
    if (qint64(picture.width()) * shape.height() > qint64(picture.height()) * shape.width()) {
        const int width =
            std::max(1, int(std::lround(double(picture.height()) * shape.width() / shape.height())));
        return {(picture.width() - width) / 2, 0, width, picture.height()};
    }
    const int height =
        std::max(1, int(std::lround(double(picture.width()) * shape.height() / shape.width())));
    return {0, (picture.height() - height) / 2, picture.width(), height};
}

bool turnsSideways(const QImageReader& reader)
{
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

} // namespace

PictureCheck checkPictureFile(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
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

QImage loadPictureCovering(const QString& path, const QList<QSize>& sizes)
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
    // The scale at which the middle part each size takes has that size's pixels, for the size that
    // needs the most.
    double scale = 0;
    for (const QSize size : sizes) {
        scale = std::max(scale, double(size.width()) / centralCrop(upright, size).width());
    }
    if (scale <= 0 || scale >= 1) {
        // Not larger than needed: decoded as it is (and enlarged as it is laid over).
        return loadPictureFile(path);
    }
    // Scaled while decoding: the whole picture at full size is never held.
    const QSize wanted(std::max(1, int(std::ceil(upright.width() * scale))),
                       std::max(1, int(std::ceil(upright.height() * scale))));
    reader.setScaledSize(sideways ? wanted.transposed() : wanted);
    // PNG and JPEG allocate little more than the scaled picture; a format Qt decodes whole before
    // scaling may take this much, and no more.
    reader.setAllocationLimit(kMaxDecodingMiB);
    return reader.read();
}

QImage coverPicture(const QImage& picture, QSize size)
{
    if (picture.isNull() || picture.size() == size || size.isEmpty()) {
        return picture;
    }
    // Cut first: the picture is never enlarged whole, whatever its shape.
    const QRect middle = centralCrop(picture.size(), size);
    const QImage part = middle == picture.rect() ? picture : picture.copy(middle);
    return part.size() == size ? part : part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace imaging
