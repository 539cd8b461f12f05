/*
 * Turns an absolute path, as Qt read it, back into the bytes the file system holds, and names the
 * kinds of non-regular files for messages. nativePath walks the path one part at a time. Only a
 * part that reads with U+FFFD and whose re-encoded bytes name nothing is looked up. findEntry does
 * that lookup by scanning the folder built so far and reporting none, one or several entries that
 * decode to the same text. kindOfFile maps a stat mode to a Chinese word.
 */
#include "core/system/NativePath.h"

#include <QFile>

#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace platform {
namespace {

// Lets the unique_ptr close the directory stream on every return from findEntry, the early Several
// one too.
struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

enum class Match { None, One, Several };

// The entry of folder whose name reads as part, in *found.
Match findEntry(const QByteArray& folder, const QString& part, QByteArray* found)
{
    // An empty folder is the root: resolved starts empty and grows as "/a", "/a/b".
    const std::unique_ptr<DIR, DirectoryCloser> directory(
        ::opendir(folder.isEmpty() ? "/" : folder.constData()));
    if (!directory) {
        return Match::None;
    }
    Match match = Match::None;
    while (const dirent* const entry = ::readdir(directory.get())) {
        const QByteArray name(entry->d_name);
        if (QFile::decodeName(name) != part) {
            continue;
        }
        // A second match stops the scan at once, and the caller gives up rather than pick one.
        if (match == Match::One) {
            return Match::Several;
        }
        *found = name;
        match = Match::One;
    }
    return match;
}

} // namespace

std::optional<QByteArray> nativePath(const QString& absolutePath)
{
    const QByteArray encoded = QFile::encodeName(absolutePath);
    // A relative path, or one without U+FFFD, is returned encoded as it stands.
    if (!absolutePath.contains(QChar::ReplacementCharacter) || !absolutePath.startsWith(QLatin1Char('/'))) {
        return encoded; // the common case: the name as it stands
    }
    QByteArray resolved;
    const QStringList parts = absolutePath.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (i == 0 && part.isEmpty()) {
            continue; // the root
        }
        const QByteArray plain = QFile::encodeName(part);
        QByteArray name = plain;
        struct stat status {};
        if (part.contains(QChar::ReplacementCharacter) &&
            ::lstat((resolved + '/' + plain).constData(), &status) != 0) {
            QByteArray found;
            switch (findEntry(resolved, part, &found)) {
            case Match::Several:
                return std::nullopt;
            case Match::One:
                name = found;
                break;
            // No entry reads the same: the re-encoded name is kept and the path is still built and
            // returned.
            case Match::None:
                break;
            }
        }
        resolved += '/' + name;
    }
    return resolved;
}

QString kindOfFile(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return QStringLiteral("文件夹");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("命名管道（FIFO）");
    }
    if (S_ISCHR(mode)) {
        return QStringLiteral("字符设备");
    }
    if (S_ISBLK(mode)) {
        return QStringLiteral("块设备");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("套接字");
    }
    // Any other mode, a regular file or a link included, falls here.
    return QStringLiteral("特殊文件");
}

} // namespace platform
