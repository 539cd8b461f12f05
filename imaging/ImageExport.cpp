#include "imaging/ImageExport.h"

#include "imaging/PngEncoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imaging {
namespace {

int resultFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return SaveFolderMissing;
    case EACCES:
    case EPERM:
    case EROFS:
        return SaveAccessDenied;
    case ENOSPC:
    case EDQUOT:
        return SaveDiskFull;
    case ENOMEM:
        return SaveOutOfMemory;
    default:
        return SaveSystemError;
    }
}

// Closes a descriptor and removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
    TemporaryFile(int descriptor, QByteArray path)
        : m_descriptor(descriptor)
        , m_path(std::move(path))
    {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
        if (!m_path.isEmpty()) {
            ::unlink(m_path.constData());
        }
    }

    int descriptor() const { return m_descriptor; }
    const QByteArray& path() const { return m_path; }

    // Closes the descriptor; false with errno set when the data could not be flushed.
    bool close()
    {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return ::close(descriptor) == 0;
    }
    void keep() { m_path.clear(); }

private:
    int m_descriptor;
    QByteArray m_path;
};

mode_t modeForNewFile(const QByteArray& target)
{
    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// An uncompressed 24-bit BMP of an opaque picture, bottom row first, rows padded to four bytes:
// the layout every viewer reads. Written directly, it takes a fraction of the general writer's time.
QByteArray encodeOpaqueBmp(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    const qsizetype stride = (qsizetype(width) * 3 + 3) & ~qsizetype(3);
    const qsizetype pixelBytes = stride * height;
    constexpr qsizetype kHeaders = 14 + 40;
    QByteArray bmp(kHeaders + pixelBytes, '\0');
    auto* out = reinterpret_cast<uchar*>(bmp.data());
    const auto put16 = [](uchar* at, quint16 value) {
        qToLittleEndian(value, at);
    };
    const auto put32 = [](uchar* at, quint32 value) {
        qToLittleEndian(value, at);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, quint32(bmp.size()));
    put32(out + 10, quint32(kHeaders));
    put32(out + 14, 40); // BITMAPINFOHEADER
    put32(out + 18, quint32(width));
    put32(out + 22, quint32(height)); // positive: rows from the bottom up
    put16(out + 26, 1);               // planes
    put16(out + 28, 24);              // bits per pixel
    put32(out + 34, quint32(pixelBytes));
    put32(out + 38, 2835); // 72 dots per inch
    put32(out + 42, 2835);
    for (int y = 0; y < height; ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(height - 1 - y));
        uchar* row = out + kHeaders + stride * y;
        for (int x = 0; x < width; ++x, row += 3) {
            row[0] = uchar(qBlue(pixels[x]));
            row[1] = uchar(qGreen(pixels[x]));
            row[2] = uchar(qRed(pixels[x]));
        }
    }
    return bmp;
}

} // namespace

QImage CopyDcToBitmap(const QImage& source, int width, int height)
{
    if (source.isNull() || width <= 0 || height <= 0) {
        return {};
    }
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

int writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QByteArray targetPath = QFile::encodeName(target.absoluteFilePath());
    QByteArray temporaryPath = QFile::encodeName(target.absolutePath()) + "/.murello-XXXXXX";
    const int descriptor = ::mkstemp(temporaryPath.data());
    if (descriptor < 0) {
        return resultFromErrno(errno);
    }
    TemporaryFile temporary(descriptor, temporaryPath);

    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(temporary.descriptor(), data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return resultFromErrno(errno);
        }
        data += written;
        left -= written;
    }
    if (::fchmod(temporary.descriptor(), modeForNewFile(targetPath)) != 0 ||
        ::fsync(temporary.descriptor()) != 0 || !temporary.close()) {
        return resultFromErrno(errno);
    }
    if (::rename(temporary.path().constData(), targetPath.constData()) != 0) {
        return resultFromErrno(errno);
    }
    temporary.keep();
    // The new name reaches the disk with the directory.
    const int directory =
        ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return SaveOk;
}

int SaveBitmapAs(const QImage& bitmap, const QString& path, QStringView mimeType)
{
    if (bitmap.isNull() || path.isEmpty()) {
        return SaveInvalidParameter;
    }
    QByteArray format;
    if (FindEncoderClsid(mimeType, &format) < 0) {
        return SaveInvalidDataType;
    }
    QByteArray encoded;
    if (format == "png") {
        // Our own encoder: many times faster than the general one, at nearly the same size.
        encoded = encodePng(bitmap);
        if (encoded.isEmpty()) {
            return SaveOutOfMemory;
        }
    } else if (format == "bmp" && !bitmap.hasAlphaChannel() && bitmap.depth() <= 32) {
        encoded = encodeOpaqueBmp(bitmap);
    } else {
        QBuffer buffer(&encoded);
        if (!buffer.open(QIODevice::WriteOnly)) {
            return SaveOutOfMemory;
        }
        QImageWriter writer(&buffer, format);
        if (!writer.write(bitmap)) {
            return writer.error() == QImageWriter::UnsupportedFormatError ? SaveInvalidDataType
                                                                          : SaveEncoderFailed;
        }
    }
    return writeFileAtomically(path, encoded);
}

} // namespace imaging
