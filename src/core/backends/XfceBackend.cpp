#include "core/backends/XfceBackend.h"

#include <QRegularExpression>

namespace platform {

bool XfceBackend::setWallpaper(const QString& path)
{
    const CommandResult listed = xfconf({QStringLiteral("-l")});
    if (!listed.succeeded()) {
        return false;
    }
    // Every monitor of every screen, and every workspace on it.
    static const QRegularExpression imageProperty(
        QStringLiteral("^/backdrop/screen[0-9]+/[^/]+/workspace[0-9]+/last-image$"));
    bool setAny = false;
    for (const QString& line : QString::fromUtf8(listed.output).split(QLatin1Char('\n'))) {
        const QString property = line.trimmed();
        if (!imageProperty.match(property).hasMatch()) {
            continue;
        }
        const CommandResult current = xfconf({QStringLiteral("-p"), property});
        QString currentPath = QString::fromUtf8(current.output);
        if (currentPath.endsWith(QLatin1Char('\n'))) {
            currentPath.chop(1);
        }
        if (current.succeeded() && currentPath == path &&
            !xfconf({QStringLiteral("-p"), property, QStringLiteral("-s"), QString()}).succeeded()) {
            return false;
        }
        const QString style =
            property.chopped(QStringLiteral("last-image").size()) + QStringLiteral("image-style");
        // Image style 4 scales the picture to fit, keeping its aspect ratio.
        if (!xfconf({QStringLiteral("-p"), property, QStringLiteral("-s"), path}).succeeded() ||
            !xfconf({QStringLiteral("-p"), style, QStringLiteral("-n"), QStringLiteral("-t"),
                     QStringLiteral("int"), QStringLiteral("-s"), QStringLiteral("4")})
                 .succeeded()) {
            return false;
        }
        setAny = true;
    }
    return setAny || fail(QStringLiteral("没有找到显示器的背景设置"));
}

CommandResult XfceBackend::xfconf(QStringList arguments)
{
    arguments.prepend(QStringLiteral("xfce4-desktop"));
    arguments.prepend(QStringLiteral("-c"));
    const CommandResult result = m_commands.run(QStringLiteral("xfconf-query"), arguments);
    if (!result.succeeded()) {
        fail(toolFailure(QStringLiteral("xfconf-query"), result));
    }
    return result;
}

} // namespace platform
