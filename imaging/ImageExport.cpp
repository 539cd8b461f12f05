#include "imaging/ImageExport.h"

#include "imaging/PngEncoder.h"
#include "platform/NativePath.h"
#include "platform/UnfinishedFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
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

// Closes a descriptor and removes the temporary file's name, if it got one, unless it was renamed
// into place.
class TemporaryFile {
public:
    explicit TemporaryFile(int descriptor)
        : m_descriptor(descriptor)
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
    void setPath(const QByteArray& path) { m_path = path; }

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

// A fresh hidden name in folder for a temporary file.
QByteArray temporaryName(const QByteArray& folder)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = folder + '/' + platform::kUnfinishedPrefix;
    for (int i = 0; i < 10; ++i) {
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    }
    return name;
}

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
// the layout every viewer reads. Made directly, a band of rows at a time, it takes a fraction of
// the general writer's time and never holds the whole file in memory.
class OpaqueBmpPieces {
public:
    explicit OpaqueBmpPieces(const QImage& source)
        : m_image(source.convertToFormat(QImage::Format_RGB32))
        , m_stride((qsizetype(m_image.width()) * 3 + 3) & ~qsizetype(3))
        , m_rowsPerPiece(std::max(1, int(kPieceBytes / m_stride)))
    {}

    bool operator()(QByteArray& piece)
    {
        const int width = m_image.width();
        const int height = m_image.height();
        const int rows = std::min(m_rowsPerPiece, height - m_nextRow);
        const qsizetype headers = m_nextRow == 0 ? kHeaders : 0;
        piece.resize(headers + m_stride * rows);
        auto* out = reinterpret_cast<uchar*>(piece.data());
        if (headers > 0) {
            writeHeaders(out, width, height);
            out += headers;
        }
        for (int i = 0; i < rows; ++i, out += m_stride) {
            const int y = height - 1 - (m_nextRow + i);
            writeRow(reinterpret_cast<const QRgb*>(m_image.constScanLine(y)), width, out);
        }
        m_nextRow += rows;
        return m_nextRow < height;
    }

private:
    static constexpr qsizetype kHeaders = 14 + 40;
    static constexpr qsizetype kPieceBytes = qsizetype(1) << 20;

    void writeHeaders(uchar* out, int width, int height) const
    {
        std::memset(out, 0, kHeaders);
        const qsizetype pixelBytes = m_stride * height;
        out[0] = 'B';
        out[1] = 'M';
        qToLittleEndian(quint32(kHeaders + pixelBytes), out + 2);
        qToLittleEndian(quint32(kHeaders), out + 10);
        qToLittleEndian(quint32(40), out + 14); // BITMAPINFOHEADER
        qToLittleEndian(quint32(width), out + 18);
        qToLittleEndian(quint32(height), out + 22); // positive: rows from the bottom up
        qToLittleEndian(quint16(1), out + 26);      // planes
        qToLittleEndian(quint16(24), out + 28);     // bits per pixel
        qToLittleEndian(quint32(pixelBytes), out + 34);
        qToLittleEndian(quint32(2835), out + 38); // 72 dots per inch
        qToLittleEndian(quint32(2835), out + 42);
    }

    void writeRow(const QRgb* pixels, int width, uchar* row) const
    {
        uchar* const rowEnd = row + m_stride;
        // A pixel in memory is blue, green, red, alpha on this little-endian layout, and BMP wants
        // the first three: four pixels at a time become three 32-bit words.
        int x = 0;
        for (; x + 4 <= width; x += 4, row += 12) {
            const quint32 p0 = pixels[x];
            const quint32 p1 = pixels[x + 1];
            const quint32 p2 = pixels[x + 2];
            const quint32 p3 = pixels[x + 3];
            qToLittleEndian((p0 & 0xFFFFFFu) | (p1 << 24), row);
            qToLittleEndian(((p1 >> 8) & 0xFFFFu) | (p2 << 16), row + 4);
            qToLittleEndian(((p2 >> 16) & 0xFFu) | (p3 << 8), row + 8);
        }
        for (; x < width; ++x, row += 3) {
            row[0] = uchar(qBlue(pixels[x]));
            row[1] = uchar(qGreen(pixels[x]));
            row[2] = uchar(qRed(pixels[x]));
        }
        std::memset(row, 0, std::size_t(rowEnd - row)); // the row's padding
    }

    const QImage m_image;
    const qsizetype m_stride;
    const int m_rowsPerPiece;
    int m_nextRow = 0;
};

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

int writeFileAtomically(const QString& path, const QByteArray& bytes, Durability durability)
{
    // Handed over in pieces of a few megabytes, so that the disk starts on the first while the
    // rest is still being copied.
    constexpr qsizetype kPiece = qsizetype(4) << 20;
    qsizetype offset = 0;
    return writeFileAtomically(
        path,
        [&](QByteArray& piece) {
            const qsizetype length = std::min(kPiece, bytes.size() - offset);
            piece = QByteArray::fromRawData(bytes.constData() + offset, length);
            offset += length;
            return offset < bytes.size();
        },
        durability);
}

int writeFileAtomically(const QString& path, const NextPiece& nextPiece, Durability durability)
{
    const bool flushed = durability == Durability::Flushed;
    const std::optional<QByteArray> native = platform::nativePath(QFileInfo(path).absoluteFilePath());
    if (!native) {
        return SaveUnrepresentableName;
    }
    const QByteArray& targetPath = *native;
    const QByteArray folder = targetPath.left(targetPath.lastIndexOf('/'));
    const QByteArray folderOrRoot = folder.isEmpty() ? QByteArray("/") : folder;

    // Written without a name where the file system allows it, so that a process killed half way
    // leaves nothing behind; named only once complete, for the moment until the rename.
    // It gets its name through /proc; without /proc it is named from the start.
    int descriptor = -1;
    errno = EOPNOTSUPP;
    if (::access("/proc/self/fd", X_OK) == 0) {
        descriptor = ::open(folderOrRoot.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    }
    const bool unnamed = descriptor >= 0;
    if (!unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return resultFromErrno(errno);
    }
    // Where it does not, the name is noted first, and a later start removes what a killed
    // process left.
    std::optional<platform::UnfinishedFileNote> note;
    QByteArray temporaryPath;
    if (!unnamed) {
        for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
            temporaryPath = temporaryName(folder);
            note.emplace(temporaryPath);
            descriptor = ::open(temporaryPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (descriptor < 0 && errno != EEXIST) {
                return resultFromErrno(errno);
            }
        }
        if (descriptor < 0) {
            return SaveSystemError;
        }
    }
    TemporaryFile temporary(descriptor);
    temporary.setPath(temporaryPath);

    QByteArray piece;
    off_t offset = 0;
    for (bool more = true; more;) {
        piece.resize(0);
        more = nextPiece(piece);
        const char* data = piece.constData();
        qsizetype left = piece.size();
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
        // Start writing this piece to the disk now rather than all of it at the flush below. Only
        // a hint: where it is not supported, the flush does it all.
        if (flushed) {
            static_cast<void>(
                ::sync_file_range(temporary.descriptor(), offset, piece.size(), SYNC_FILE_RANGE_WRITE));
        }
        offset += piece.size();
    }
    if (::fchmod(temporary.descriptor(), modeForNewFile(targetPath)) != 0 ||
        (flushed && ::fsync(temporary.descriptor()) != 0)) {
        return resultFromErrno(errno);
    }
    if (unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(temporary.descriptor());
        for (int attempt = 0; attempt < 100 && temporary.path().isEmpty(); ++attempt) {
            const QByteArray name = temporaryName(folder);
            note.emplace(name);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                temporary.setPath(name);
            } else if (errno != EEXIST) {
                return resultFromErrno(errno);
            }
        }
        if (temporary.path().isEmpty()) {
            return SaveSystemError;
        }
    }
    if (!temporary.close()) {
        return resultFromErrno(errno);
    }
    if (::rename(temporary.path().constData(), targetPath.constData()) != 0) {
        return resultFromErrno(errno);
    }
    temporary.keep();
    if (!flushed) {
        return SaveOk;
    }
    // The new name reaches the disk with the directory.
    const int directory = ::open(folderOrRoot.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return SaveOk;
}

int SaveBitmapAs(QImage bitmap, const QString& path, QStringView mimeType, Durability durability)
{
    if (bitmap.isNull() || path.isEmpty()) {
        return SaveInvalidParameter;
    }
    QByteArray format;
    if (FindEncoderClsid(mimeType, &format) < 0) {
        return SaveInvalidDataType;
    }
    if (format == "bmp" && !bitmap.hasAlphaChannel() && bitmap.depth() <= 32) {
        return writeFileAtomically(path, OpaqueBmpPieces(bitmap), durability);
    }
    QByteArray encoded;
    if (format == "png") {
        // Our own encoder: many times faster than the general one, at nearly the same size.
        encoded = encodePng(std::move(bitmap));
        if (encoded.isEmpty()) {
            return SaveOutOfMemory;
        }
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
    return writeFileAtomically(path, encoded, durability);
}

} // namespace imaging
