/*
 * Finds or makes a temporary directory only the current user can enter, and words why it cannot.
 * candidatePath picks the runtime folder when that is itself private. Otherwise it names a folder
 * carrying the effective uid under the system temp dir. ensureDirectory creates that path with
 * mode 0700 when asked and missing, then always checks it with isPrivateDirectory.
 * privateTempDirectoryProblem makes the same attempt and, on failure, runs lstat again to describe
 * the cause.
 */
#include "core/system/PrivateTempDir.h"

#include "core/system/UserFolders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::optional<QString> ensureDirectory(const QString& path, DirectoryAccess access)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0) {
        // Any lstat failure but a missing path, or a missing path under Find, gives nothing.
        if (errno != ENOENT || access == DirectoryAccess::Find) {
            return std::nullopt;
        }
        // EEXIST is accepted since another process may create it between lstat and mkdir; the
        // check below decides.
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
    // lstat keeps a link to a private directory from passing S_ISDIR; 0700 passes, 0750 fails the
    // 077 mask.
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

// Where the directory is to be.
QString candidatePath()
{
    const QString runtimeDir = userFolder(UserFolderKind::Runtime).path;
    if (!runtimeDir.isEmpty() && isPrivateDirectory(runtimeDir)) {
        return QDir(runtimeDir).filePath(QStringLiteral("murello-wallpaper"));
    }
    // The uid keeps users of a shared temp dir apart, e.g. "murello-wallpaper-1000".
    return QDir(QDir::tempPath()).filePath(QStringLiteral("murello-wallpaper-%1").arg(::geteuid()));
}

std::optional<QString> privateTempDirectory(DirectoryAccess access)
{
    return ensureDirectory(candidatePath(), access);
}

QString privateTempDirectoryProblem()
{
    const QString path = candidatePath();
    if (ensureDirectory(path, DirectoryAccess::Create)) {
        return {};
    }
    struct stat status {};
    QString what;
    // The path is still missing, so errno from this lstat gives the reason.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        what = QStringLiteral("无法创建（%1）").arg(QString::fromLocal8Bit(std::strerror(errno)));
    } else if (S_ISLNK(status.st_mode)) {
        what = QStringLiteral("是一个符号链接，不是真正的文件夹");
    } else if (!S_ISDIR(status.st_mode)) {
        what = QStringLiteral("不是文件夹");
    } else if (status.st_uid != ::geteuid()) {
        what = QStringLiteral("属于另一个用户（用户号 %1）").arg(status.st_uid);
    } else {
        // Octal, three digits, zero-padded: 0755 shows as "755".
        what = QStringLiteral("其他用户也能打开（权限 %1，应为 700）")
                   .arg(status.st_mode & 07777, 3, 8, QLatin1Char('0'));
    }
    // The adjacent literals "%" and "2" join into the %2 placeholder that takes what.
    return QStringLiteral("预览用的临时文件夹“%1”%"
                          "2。为了安全，程序不使用它：请删除这个文件夹，或把它改为只有您能访问，然后再预览。")
        .arg(QDir::toNativeSeparators(path), what);
}

} // namespace platform
