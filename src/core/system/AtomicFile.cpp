#include "core/system/AtomicFile.h"

#include "core/system/NativePath.h"
#include "core/system/UnfinishedFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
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

// Whether a link may be followed where it stands: in a folder that everybody may write to and
// only owners may delete from (/tmp), only a link of our own or of the folder's owner is, as the
// kernel's protected_symlinks has it, so that nobody leads our save onto a file of ours.
bool mayFollow(const QByteArray& link, const struct stat& status)
{
    if (status.st_uid == ::geteuid()) {
        return true;
    }
    const qsizetype slash = link.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? link.left(slash) : QByteArray("/");
    struct stat folderStatus {};
    if (::stat(folder.constData(), &folderStatus) != 0) {
        return false;
    }
    const bool shared = (folderStatus.st_mode & S_ISVTX) && (folderStatus.st_mode & S_IWOTH);
    return !shared || status.st_uid == folderStatus.st_uid;
}

// Where a save to path writes: the end of the links at it, whether a file or nothing is there;
// else a SaveResult, and the path where the links stopped.
struct Destination {
    QByteArray path;
    int result = SaveOk;
};

Destination destinationOf(const QByteArray& path)
{
    constexpr int kMaxLinks = 40; // as the kernel follows
    QByteArray at = path;
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(at.constData(), &status) != 0) {
            // Nothing there yet: the file is made here, in a folder that must exist.
            return {at, errno == ENOENT || errno == ENOTDIR ? int(SaveOk) : resultFromErrno(errno)};
        }
        if (S_ISREG(status.st_mode)) {
            return {at};
        }
        if (!S_ISLNK(status.st_mode)) {
            return {at, SaveNotAFile};
        }
        if (links == kMaxLinks) {
            return {at, SaveSystemError};
        }
        if (!mayFollow(at, status)) {
            return {at, SaveAccessDenied};
        }
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(at.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size()) {
            return {at, length < 0 ? resultFromErrno(errno) : int(SaveSystemError)};
        }
        target.truncate(length);
        // A relative link is read from the folder it stands in.
        at = target.startsWith('/') ? target : at.left(at.lastIndexOf('/') + 1) + target;
    }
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
    // A link is followed, and the file it leads to replaced beside it. Without replacing, the
    // rename itself refuses whatever is at the path, a link too.
    Destination destination{*native};
    if (replacing == Replacing::Allowed) {
        destination = destinationOf(*native);
        if (destination.result != SaveOk) {
            return destination.result;
        }
    }
    const QByteArray& targetPath = destination.path;
    const QByteArray folder = targetPath.left(targetPath.lastIndexOf('/'));
    const QByteArray folderOrRoot = folder.isEmpty() ? QByteArray("/") : folder;

    // Written without a name where the file system allows it, so that a process killed half way
    // leaves nothing behind; named only once complete, for the moment until the rename.
    // It gets its name through /proc; without /proc it is named from the start.
    int descriptor = -1;
    if (::access("/proc/self/fd", X_OK) == 0) {
        descriptor = ::open(folderOrRoot.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        // Only the open's own failure is a reason: a file system without unnamed files is not one.
        if (descriptor < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return resultFromErrno(errno);
        }
    }
    const bool unnamed = descriptor >= 0;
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

QString savedPath(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const std::optional<QByteArray> native = platform::nativePath(absolute);
    if (!native) {
        return absolute;
    }
    const QByteArray destination = destinationOf(*native).path;
    return destination == *native ? absolute : QFile::decodeName(destination);
}

} // namespace imaging
