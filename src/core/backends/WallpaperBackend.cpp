/*
 * Helpers shared by the wallpaper backends: a file URI for a path, and a short message for the
 * user telling a tool that never started, timed out or failed apart.
 */
#include "core/backends/WallpaperBackend.h"

#include <QUrl>

namespace platform {

QString fileUri(const QString& path)
{
    return QStringLiteral("file://") +
           QString::fromLatin1(QUrl::toPercentEncoding(path, QByteArrayLiteral("/")));
}

QString toolFailure(const QString& program, const CommandResult& result)
{
    if (!result.started) {
        return QStringLiteral("找不到设置背景用的程序 %1").arg(program);
    }
    if (result.timedOut) {
        return QStringLiteral("%1 没有在规定时间内完成").arg(program);
    }
    return QStringLiteral("%1 执行失败（返回值 %2）").arg(program).arg(result.exitCode);
}

} // namespace platform
