#include "core/system/AtomicFile.h"

#include "core/system/NativePath.h"
#include "core/system/UnfinishedFiles.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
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

} // namespace

int writeFileAtomically(const QString& path, const QByteArray& bytes, Durability durability,
                        Replacing replacing)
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
        durability, replacing);
}

int writeFileAtomically(const QString& path, const NextPiece& nextPiece, Durability durability,
                        Replacing replacing)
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
    if (replacing == Replacing::Allowed) {
        if (::rename(temporary.path().constData(), targetPath.constData()) != 0) {
            return resultFromErrno(errno);
        }
        temporary.keep();
    } else if (::renameat2(AT_FDCWD, temporary.path().constData(), AT_FDCWD, targetPath.constData(),
                           RENAME_NOREPLACE) == 0) {
        temporary.keep();
    } else if (errno == EEXIST) {
        return SaveFileExists;
    } else if (errno != EINVAL && errno != ENOSYS) {
        return resultFromErrno(errno);
    } else if (::link(temporary.path().constData(), targetPath.constData()) != 0) {
        // A file system without the rename that keeps a file: a second name fails alike where one
        // is there, and the temporary name goes with the temporary file.
        return errno == EEXIST ? SaveFileExists : resultFromErrno(errno);
    }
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

bool isPathTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace imaging
