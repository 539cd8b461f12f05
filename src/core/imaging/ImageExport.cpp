/*
 * Saves a picture through one of four writers. SaveBitmapAs gets Qt's format name for the MIME
 * type from FindEncoderClsid, and writerFor picks a writer from that name and the picture. The
 * result, streamed BMP pieces or one encoded buffer, goes to writeFileAtomically, whose code is
 * returned. Failures before writing return their own Save codes and leave path alone.
 */
#include "core/imaging/ImageExport.h"

#include "core/imaging/BmpWriter.h"
#include "core/imaging/JpegEncoder.h"
#include "core/imaging/PngEncoder.h"

#include <QBuffer>
#include <QImageWriter>

namespace imaging {

QImage CopyDcToBitmap(const QImage& source, int width, int height)
{
    if (source.isNull() || width <= 0 || height <= 0) {
        return {};
    }
    // The same size returns source itself; any other size copies from the top-left corner.
    if (width == source.width() && height == source.height()) {
        return source; // shared until written: as good as a copy, without copying
    }
    return source.copy(0, 0, width, height);
}

int FindEncoderClsid(QStringView mimeType, QByteArray* format)
{
    if (mimeType.isEmpty() || format == nullptr) {
        return -1;
    }
    // Only a MIME type with at least one format name counts, and the first of its names is
    // reported.
    const QList<QByteArray> encoders = QImageWriter::supportedMimeTypes();
    int found = -1;
    QByteArray foundFormat;
    for (qsizetype position = 0; position < encoders.size(); ++position) {
        if (QString::fromLatin1(encoders[position]).compare(mimeType, Qt::CaseInsensitive) == 0) {
            const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(encoders[position]);
            if (!formats.isEmpty()) {
                found = static_cast<int>(position); // the last match wins
                foundFormat = formats.front();
            }
        }
    }
    if (found >= 0) {
        *format = foundFormat;
    }
    return found;
}

Writer writerFor(const QByteArray& format, const QImage& bitmap)
{
    // An alpha channel or more than 32 bits a pixel sends BMP to Qt's writer instead.
    if (format == "bmp" && !bitmap.hasAlphaChannel() && bitmap.depth() <= 32) {
        return Writer::OpaqueBmp;
    }
    if (format == "png") {
        return Writer::Png;
    }
    // Qt names the JPEG format either way, in the order its plugin lists them.
    if ((format == "jpeg" || format == "jpg") && encodesJpegDirectly(bitmap)) {
        return Writer::Jpeg;
    }
    return Writer::Qt;
}

int SaveBitmapAs(QImage bitmap, const QString& path, QStringView mimeType, Durability durability,
                 Replacing replacing)
{
    if (bitmap.isNull() || path.isEmpty()) {
        return SaveInvalidParameter;
    }
    QByteArray format;
    // An unknown MIME type fails here, before anything is encoded or written.
    if (FindEncoderClsid(mimeType, &format) < 0) {
        return SaveInvalidDataType;
    }
    const Writer writer = writerFor(format, bitmap);
    if (writer == Writer::OpaqueBmp) {
        // The BMP is never encoded whole: the pieces object is handed over and filled as
        // writeFileAtomically asks for more.
        return writeFileAtomically(path, OpaqueBmpPieces(bitmap), durability, replacing);
    }
    QByteArray encoded;
    if (writer == Writer::Png) {
        // Our own encoder: many times faster than the general one, at nearly the same size.
        encoded = encodePng(std::move(bitmap));
        if (encoded.isEmpty()) {
            return SaveOutOfMemory;
        }
    } else if (writer == Writer::Jpeg) {
        // The file Qt's writer makes, without its copy of every row as RGB.
        encoded = encodeJpeg(bitmap);
        if (encoded.isEmpty()) {
            return SaveEncoderFailed;
        }
    } else {
        QBuffer buffer(&encoded);
        if (!buffer.open(QIODevice::WriteOnly)) {
            return SaveOutOfMemory;
        }
        QImageWriter qtWriter(&buffer, format);
        if (!qtWriter.write(bitmap)) {
            // Qt's unsupported-format error maps to SaveInvalidDataType, and any other write error
            // to SaveEncoderFailed.
            return qtWriter.error() == QImageWriter::UnsupportedFormatError ? SaveInvalidDataType
                                                                            : SaveEncoderFailed;
        }
    }
    // Path is touched only here, once the bytes are complete.
    return writeFileAtomically(path, encoded, durability, replacing);
}

} // namespace imaging
