#include "core/backends/PlainAlias.h"

#include "core/system/NativePath.h"
#include "core/system/PrivateTempDir.h"
#include "core/system/UnfinishedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace platform {
namespace {

std::optional<QString> aliasFolder()
{
    const QString data = dataFolder();
    if (!data.isEmpty() && isPlainPath(data) && QDir().mkpath(data)) {
        return data;
    }
    if (const auto temporary = privateTempDirectory(DirectoryAccess::Create);
        temporary && isPlainPath(*temporary)) {
        return temporary;
    }
    return std::nullopt;
}

} // namespace

bool isPlainPath(QStringView path)
{
    if (path.isEmpty()) {
        return false;
    }
    for (const char32_t code : path.toUcs4()) {
        const bool asciiWord = (code >= U'a' && code <= U'z') || (code >= U'A' && code <= U'Z') ||
                               (code >= U'0' && code <= U'9') || code == U'/' || code == U'.' ||
                               code == U'_' || code == U'-' || code == U'+';
        // Beyond ASCII no shell or expansion gives a character a meaning; letters and digits
        // only, still, so that no space or format character of another script slips through.
        const bool otherWord = code > 0x7f && QChar::isLetterOrNumber(code);
        if (!asciiWord && !otherWord) {
            return false;
        }
    }
    return true;
}

std::optional<QString> plainAlias(const QString& target, const QString& name)
{
    const auto folder = aliasFolder();
    if (!folder) {
        return std::nullopt;
    }
    const QString alias = QDir(*folder).filePath(name);
    // Made under a name of this process's own, then renamed over the alias in one step.
    static std::atomic<int> counter{0};
    const QByteArray staging = QFile::encodeName(alias) + ".new-" + QByteArray::number(::getpid()) + '-' +
                               QByteArray::number(counter++);
    ::unlink(staging.constData());
    const std::optional<QByteArray> native = nativePath(QFileInfo(target).absoluteFilePath());
    if (!native || ::symlink(native->constData(), staging.constData()) != 0) {
        return std::nullopt;
    }
    if (::rename(staging.constData(), QFile::encodeName(alias).constData()) != 0) {
        ::unlink(staging.constData());
        return std::nullopt;
    }
    return alias;
}

} // namespace platform
