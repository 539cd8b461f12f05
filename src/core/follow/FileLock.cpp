/*
 * Creates folders one level at a time and holds an exclusive flock on a lock file. lock opens the
 * file once, creating its folders, and keeps the descriptor for later calls. It tries without
 * blocking every 20 ms until the deadline, then reads the holder's process id from the file. On
 * success it writes its own id there. The destructor closes the descriptor, which lets the lock
 * go.
 */
#include "core/follow/FileLock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace follow {

namespace {

QString systemReason(int error)
{
    return qt_error_string(error);
}

} // namespace

QString makeFolder(const QString& folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(absolute).isDir()) {
        return {};
    }
    // Step by step, so that the step that fails is named with the system's reason.
    QString path;
    // Builds the path back up from the root, one part at a time: "/a/b" is tried as "/a", then
    // "/a/b".
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (QFileInfo(path).isDir()) {
            continue;
        }
        // EEXIST is let pass because another process may make the folder at the same moment.
        if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST) {
            return QStringLiteral("不能建立文件夹“%1”：%2").arg(path, systemReason(errno));
        }
        // A file standing where a folder should be is reported as ENOTDIR.
        if (!QFileInfo(path).isDir()) {
            return QStringLiteral("不能建立文件夹“%1”：%2").arg(path, systemReason(ENOTDIR));
        }
    }
    return {};
}

FileLock::FileLock(QString path)
    : m_path(std::move(path))
{}

FileLock::~FileLock()
{
    if (m_fd >= 0) {
        ::close(m_fd); // lets the lock go
    }
}

QString drawingLockPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("drawing.lock"));
}

bool FileLock::lock(std::chrono::milliseconds wait)
{
    if (held()) {
        return true;
    }
    m_busy = false;
    m_holder = 0;
    m_error.clear();
    // A descriptor left open by an earlier failed call is reused rather than opened again.
    if (m_fd < 0) {
        if (const QString problem = makeFolder(QFileInfo(m_path).absolutePath()); !problem.isEmpty()) {
            m_error = problem;
            return false;
        }
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = QStringLiteral("打不开锁文件“%1”：%2").arg(m_path, systemReason(errno));
            return false;
        }
    }
    // A wait of zero allows exactly one try before the lock is reported busy.
    const QDeadlineTimer deadline(wait);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            m_error = QStringLiteral("不能锁上“%1”：%2").arg(m_path, systemReason(errno));
            return false;
        }
        if (deadline.hasExpired()) {
            m_busy = true;
            char text[32] = {};
            const ssize_t read = ::pread(m_fd, text, sizeof text - 1, 0);
            // Text in the file that is not a number gives a holder of 0.
            m_holder = read > 0 ? QByteArray(text, int(read)).trimmed().toLongLong() : 0;
            return false;
        }
        QThread::msleep(20);
    }
    m_held = true;
    // Who holds it, for the one that finds it taken, written only when it says another (a watch
    // takes it at every minute); a lock held without it still holds.
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    char text[32] = {};
    const ssize_t read = ::pread(m_fd, text, sizeof text - 1, 0);
    // Truncated before writing, so a shorter id leaves none of the old digits behind.
    if ((read < 0 || QByteArray(text, int(read)) != pid) && ::ftruncate(m_fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(m_fd, pid.constData(), size_t(pid.size()), 0);
    }
    return true;
}

} // namespace follow
