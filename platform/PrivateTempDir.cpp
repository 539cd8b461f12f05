/*
 * Finds or creates a per-user scratch directory: murello-wallpaper inside XDG_RUNTIME_DIR when
 * that is absolute and itself private, otherwise a name suffixed with the effective uid under the
 * system temp path. Either candidate is returned only after isPrivateDirectory confirms it.
 */
#include "platform/PrivateTempDir.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::optional<QString> ensureDirectory(const QString& path, DirectoryAccess access)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    // With Find, a missing path gives nothing; any other access creates it as 0700, and EEXIST
    // from a concurrent mkdir is tolerated because the ownership check below decides.
    if (::lstat(native.constData(), &status) != 0) {
        if (errno != ENOENT || access == DirectoryAccess::Find) {
            return std::nullopt;
        }
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            return std::nullopt;
        }
    }
    // Checked after creation too: someone may have raced us to the name.
    if (!isPrivateDirectory(path)) {
        return std::nullopt;
    }
    return path;
}

} // namespace

bool isPrivateDirectory(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return false;
    }
    // lstat does not follow links, so a symlink at the name fails S_ISDIR; the mask rejects any
    // group or other permission bit.
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

std::optional<QString> privateTempDirectory(DirectoryAccess access)
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QDir::isAbsolutePath(runtimeDir) && isPrivateDirectory(runtimeDir)) {
        return ensureDirectory(QDir(runtimeDir).filePath(QStringLiteral("murello-wallpaper")), access);
    }
    const QString name = QStringLiteral("murello-wallpaper-%1").arg(::geteuid());
    return ensureDirectory(QDir(QDir::tempPath()).filePath(name), access);
}

} // namespace platform
