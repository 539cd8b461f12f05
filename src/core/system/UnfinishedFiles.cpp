#include "core/system/UnfinishedFiles.h"

#include "core/system/UserFolders.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QByteArray readSmallFile(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.read(2 * PATH_MAX) : QByteArray();
}

// When a process started, in clock ticks since boot: with the boot and the pid, a name for a process
// that no later process shares.
QByteArray startTime(const QByteArray& pid)
{
    const QByteArray stat = readSmallFile("/proc/" + pid + "/stat");
    const qsizetype end = stat.lastIndexOf(')'); // the command name may hold spaces and parentheses
    if (end < 0) {
        return {};
    }
    // After the name: state is field 3, the start time field 22.
    const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

QByteArray bootId()
{
    return readSmallFile("/proc/sys/kernel/random/boot_id").trimmed();
}

// "<boot>_<pid>_<start>": who noted a file.
QByteArray thisOwner()
{
    static const QByteArray owner = [] {
        const QByteArray pid = QByteArray::number(::getpid());
        return bootId() + '_' + pid + '_' + startTime(pid);
    }();
    return owner;
}

bool ownerHasEnded(const QByteArray& owner)
{
    const QList<QByteArray> parts = owner.split('_');
    if (parts.size() != 3) {
        return true;
    }
    return parts.at(0) != bootId() || startTime(parts.at(1)) != parts.at(2);
}

QString notesFolder()
{
    const QString data = dataFolder();
    return data.isEmpty() ? QString() : data + QStringLiteral("/unfinished");
}

} // namespace

QString dataFolder()
{
    const QString data = userFolder(UserFolderKind::Data).path;
    return data.isEmpty() ? QString() : data + QStringLiteral("/murello-wallpaper");
}

UnfinishedFileNote::UnfinishedFileNote(const QByteArray& nativePath)
{
    const QString folder = notesFolder();
    // The notes name the files the user saves: for nobody else to read.
    if (folder.isEmpty() || !QDir().mkpath(dataFolder()) ||
        (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)) {
        return;
    }
    static std::atomic<quint64> counter{0};
    const QByteArray note =
        QFile::encodeName(folder) + '/' + thisOwner() + '_' + QByteArray::number(counter++);
    const int descriptor = ::open(note.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return;
    }
    // The page cache outlives a killed process; a power cut is what no note survives, and
    // there the unnamed temporary file leaves nothing behind in the first place.
    const bool written = ::write(descriptor, nativePath.constData(),
                                 static_cast<size_t>(nativePath.size())) == nativePath.size();
    ::close(descriptor);
    if (written) {
        m_note = note;
    } else {
        ::unlink(note.constData());
    }
}

UnfinishedFileNote::~UnfinishedFileNote()
{
    if (!m_note.isEmpty()) {
        ::unlink(m_note.constData());
    }
}

void removeAbandonedFiles()
{
    const QString folder = notesFolder();
    if (folder.isEmpty()) {
        return;
    }
    const QDir notes(folder);
    for (const QString& name : notes.entryList(QDir::Files | QDir::Hidden)) {
        const QByteArray noteName = QFile::encodeName(name);
        const qsizetype counterStart = noteName.lastIndexOf('_');
        if (counterStart <= 0 || !ownerHasEnded(noteName.left(counterStart))) {
            continue;
        }
        const QByteArray note = QFile::encodeName(notes.filePath(name));
        const QByteArray path = readSmallFile(note);
        const qsizetype slash = path.lastIndexOf('/');
        struct stat status {};
        if (slash >= 0 && path.mid(slash + 1).startsWith(kUnfinishedPrefix) &&
            ::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode)) {
            ::unlink(path.constData());
        }
        ::unlink(note.constData());
    }
}

} // namespace platform
