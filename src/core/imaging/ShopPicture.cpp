#include "core/imaging/ShopPicture.h"

#include "core/imaging/EmbeddedImages.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <memory>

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

// What a copy of a picture keeps of it besides its pixels, for a picture made from its pixels.
class Details {
public:
    explicit Details(const QImage& picture)
        : m_dotsX(picture.dotsPerMeterX())
        , m_dotsY(picture.dotsPerMeterY())
        , m_offset(picture.offset())
        , m_ratio(picture.devicePixelRatio())
        , m_colourSpace(picture.colorSpace())
    {
        for (const QString& key : picture.textKeys()) {
            m_texts.append({key, picture.text(key)});
        }
    }

    QImage given(QImage image) const
    {
        image.setDotsPerMeterX(m_dotsX);
        image.setDotsPerMeterY(m_dotsY);
        image.setOffset(m_offset);
        image.setDevicePixelRatio(m_ratio);
        image.setColorSpace(m_colourSpace);
        for (const auto& [key, text] : m_texts) {
            image.setText(key, text);
        }
        return image;
    }

private:
    int m_dotsX;
    int m_dotsY;
    QPoint m_offset;
    qreal m_ratio;
    QColorSpace m_colourSpace;
    QList<QPair<QString, QString>> m_texts;
};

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

QImage coverPicture(QImage picture, QSize size)
{
    if (picture.isNull() || picture.size() == size || size.isEmpty()) {
        return picture;
    }
    // Cut first: the picture is never enlarged whole, whatever its shape. A picture of 4 bytes a
    // pixel is cut without a copy of the cut, its middle read where it lies.
    const QRect middle = centralCrop(picture.size(), size);
    if (middle == picture.rect()) {
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (picture.depth() != 32) {
        const QImage part = picture.copy(middle);
        return part.size() == size ? part
                                   : part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const Details details(picture);
    const qsizetype line = picture.bytesPerLine();
    const QImage::Format format = picture.format();
    const qsizetype start = qsizetype(middle.y()) * line + qsizetype(middle.x()) * 4;
    if (middle.size() != size) {
        const QImage part(picture.constBits() + start, middle.width(), middle.height(), line, format);
        return details.given(part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    if (!picture.isDetached()) {
        return picture.copy(middle);
    }
    // Nothing else holds the picture: the cut keeps its memory and is drawn on where it lies.
    uchar* const pixels = picture.bits() + start;
    auto keeper = std::make_unique<QImage>(std::move(picture));
    QImage cut(
        pixels, size.width(), size.height(), line, format,
        [](void* held) { delete static_cast<QImage*>(held); }, keeper.get());
    if (cut.isNull()) {
        return cut;
    }
    keeper.release(); // the cut frees it with its last copy
    return details.given(std::move(cut));
}

} // namespace imaging
