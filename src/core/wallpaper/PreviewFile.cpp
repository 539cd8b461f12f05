/*
 * Places the preview PNG in the user's private temporary directory and deletes it there without
 * following a link planted at its name.
 */
#include "core/wallpaper/PreviewFile.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace imaging {

QString previewFilePath(platform::DirectoryAccess access)
{
    const auto directory = platform::privateTempDirectory(access);
    return directory ? QDir(*directory).filePath(kPreviewFileName.toString()) : QString();
}

void removePreviewFile()
{
    // Find only looks for the directory, so when none exists there is no preview to remove.
    const QString path = previewFilePath(platform::DirectoryAccess::Find);
    if (path.isEmpty()) {
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(native.constData(), &status) == 0 && !S_ISDIR(status.st_mode)) {
        ::unlink(native.constData()); // unlink never follows a link; the outcome does not matter
    }
}

} // namespace imaging
