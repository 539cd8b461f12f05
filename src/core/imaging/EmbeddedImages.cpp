#include "core/imaging/EmbeddedImages.h"

#include "core/imaging/PngDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QResource>

#include <cmath>

namespace imaging {
namespace {

QImage decodeBytes(QByteArray& bytes, bool autoTransform)
{
    if (QImage fast = decodePng(bytes); !fast.isNull()) {
        return fast;
    }
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer);
    reader.setAutoTransform(autoTransform);
    return reader.read();
}

} // namespace

QImage loadEmbeddedImage(QStringView type, QStringView key)
{
    // A key is one name within its type, never a path into another.
    if (key.isEmpty() || key.contains(QLatin1Char('/'))) {
        return {};
    }
    const QResource resource(QStringLiteral(":/%1/%2").arg(type, key));
    if (!resource.isValid() || resource.size() <= 0) {
        return {};
    }
    // Uncompressed entries are read in place; compressed ones are inflated into a temporary copy.
    QByteArray bytes = resource.uncompressedData();
    return decodeBytes(bytes, false);
}

QImage loadPictureFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        if (QImage fast = decodePngReusing(bytes); !fast.isNull()) {
            return fast;
        }
        // The fast decoder may have rearranged the bytes it could not decode: the general reader
        // gets them afresh.
        if (!file.seek(0)) {
            return {};
        }
        bytes = file.readAll();
    }
    file.close();
    return decodeBytes(bytes, true);
}

QImage LoadDesktopImage(QStringView key)
{
    return loadEmbeddedImage(kDesktopImages, key);
}

QImage LoadNotebookImage(QStringView key)
{
    return loadEmbeddedImage(kNotebookImages, key);
}

} // namespace imaging
