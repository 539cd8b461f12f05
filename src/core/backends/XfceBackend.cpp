/*
 * Sets the XFCE backdrop through xfconf-query on the xfce4-desktop channel. It lists the channel's
 * properties and keeps each monitor's and workspace's last-image, then writes the chosen path and
 * a fit-scaling style into each of them. Reading the shown pictures walks the same list. Each
 * failing xfconf-query call records its reason through fail, so a false or empty result leaves a
 * failureReason.
 */
#include "core/backends/XfceBackend.h"

#include <QRegularExpression>

#include <algorithm>

namespace platform {

namespace {

// Every monitor of every screen, and every workspace on it; the monitor by its output's name
// ("monitorHDMI-1"), or by its number on older versions.
const QRegularExpression& imageProperty()
{
    // Capture 1 is the monitor without the "monitor" prefix: "HDMI-1" in
    // /backdrop/screen0/monitorHDMI-1/workspace0/last-image, or a number on older versions.
    static const QRegularExpression property(
        QStringLiteral("^/backdrop/screen[0-9]+/(?:monitor)?([^/]+)/workspace[0-9]+/last-image$"));
    return property;
}

QString withoutNewline(const QByteArray& output)
{
    QString text = QString::fromUtf8(output);
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    return text;
}

} // namespace

bool XfceBackend::setWallpaper(const QString& path)
{
    // An empty monitor name matches no capture, because [^/]+ needs at least one character, so
    // every property takes this path as the first picture.
    return setMonitorWallpapers({{QString(), path}});
}

bool XfceBackend::setMonitorWallpapers(const std::vector<MonitorPicture>& pictures)
{
    if (pictures.empty()) {
        return fail(QStringLiteral("没有要设置的图片"));
    }
    const std::optional<QStringList> properties = imageProperties();
    if (!properties) {
        return false;
    }
    for (const QString& property : *properties) {
        const QString monitor = imageProperty().match(property).captured(1);
        const auto own = std::find_if(pictures.begin(), pictures.end(), [&](const MonitorPicture& picture) {
            return picture.monitor == monitor;
        });
        // A monitor that pictures does not name, such as "HDMI-2" when only "HDMI-1" is given,
        // takes the first picture.
        const QString& path = (own != pictures.end() ? *own : pictures.front()).path;
        const CommandResult current = xfconf({QStringLiteral("-p"), property});
        // A property that already holds this path is cleared to empty first, so writing it again
        // is a change and the desktop shows the file as it is now.
        if (current.succeeded() && withoutNewline(current.output) == path &&
            !xfconf({QStringLiteral("-p"), property, QStringLiteral("-s"), QString()}).succeeded()) {
            return false;
        }
        // For ".../workspace0/last-image" this gives ".../workspace0/image-style"; -n creates it
        // as an int where it is missing.
        const QString style =
            property.chopped(QStringLiteral("last-image").size()) + QStringLiteral("image-style");
        // Image style 4 scales the picture to fit, keeping its aspect ratio.
        if (!xfconf({QStringLiteral("-p"), property, QStringLiteral("-s"), path}).succeeded() ||
            !xfconf({QStringLiteral("-p"), style, QStringLiteral("-n"), QStringLiteral("-t"),
                     QStringLiteral("int"), QStringLiteral("-s"), QStringLiteral("4")})
                 .succeeded()) {
            // Stops at the first failing property, and the properties written before it keep the
            // new picture.
            return false;
        }
    }
    return true;
}

std::optional<QStringList> XfceBackend::shownWallpapers()
{
    const std::optional<QStringList> properties = imageProperties();
    if (!properties) {
        return std::nullopt;
    }
    QStringList shown;
    for (const QString& property : *properties) {
        const CommandResult current = xfconf({QStringLiteral("-p"), property});
        if (!current.succeeded()) {
            return std::nullopt;
        }
        shown << withoutNewline(current.output);
    }
    return shown;
}

std::optional<QStringList> XfceBackend::imageProperties()
{
    const CommandResult listed = xfconf({QStringLiteral("-l")});
    if (!listed.succeeded()) {
        return std::nullopt;
    }
    QStringList properties;
    for (const QString& line : QString::fromUtf8(listed.output).split(QLatin1Char('\n'))) {
        if (imageProperty().match(line.trimmed()).hasMatch()) {
            properties << line.trimmed();
        }
    }
    // A channel without backdrop images fails with its own reason, not a tool failure.
    if (properties.isEmpty()) {
        fail(QStringLiteral("没有找到显示器的背景设置"));
        return std::nullopt;
    }
    return properties;
}

CommandResult XfceBackend::xfconf(QStringList arguments)
{
    // Prepended in reverse, so the call reads "-c xfce4-desktop" followed by the given arguments.
    arguments.prepend(QStringLiteral("xfce4-desktop"));
    arguments.prepend(QStringLiteral("-c"));
    const CommandResult result = m_commands.run(QStringLiteral("xfconf-query"), arguments);
    if (!result.succeeded()) {
        fail(toolFailure(QStringLiteral("xfconf-query"), result));
    }
    return result;
}

} // namespace platform
