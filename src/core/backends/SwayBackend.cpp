#include "core/backends/SwayBackend.h"

#include "core/backends/PlainAlias.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace platform {

bool SwayBackend::setWallpaper(const QString& path)
{
    return setMonitorWallpapers({{QStringLiteral("*"), path}});
}

bool SwayBackend::setMonitorWallpapers(const std::vector<MonitorPicture>& pictures)
{
    if (pictures.empty()) {
        return fail(QStringLiteral("没有要设置的图片"));
    }
    // Every output the first picture, then each named one its own.
    std::vector<MonitorPicture> settings{{QStringLiteral("*"), pictures.front().path}};
    for (const MonitorPicture& picture : pictures) {
        if (picture.monitor != QLatin1String("*")) {
            settings.push_back(picture);
        }
    }
    static const QRegularExpression outputName(QStringLiteral("^[A-Za-z0-9._-]+$"));
    for (const MonitorPicture& setting : settings) {
        if (setting.monitor != QLatin1String("*") && !outputName.match(setting.monitor).hasMatch()) {
            return fail(QStringLiteral("显示器的名称“%1”不能交给 sway").arg(setting.monitor));
        }
        const QFileInfo picture(setting.path);
        if (!picture.isFile() || !picture.isReadable()) {
            // sway would answer success for a file it cannot read.
            return fail(QStringLiteral("图片文件读不到"));
        }
        // A link of its own for each output: each background program reads its picture later.
        const std::optional<QString> alias =
            setting.monitor == QLatin1String("*")
                ? plainAlias(setting.path)
                : plainAlias(setting.path, QStringLiteral("wallpaper-") + setting.monitor);
        if (!alias || !isPlainPath(*alias)) {
            return fail(QStringLiteral("无法为 sway 准备图片的链接"));
        }
        // sway starts its background program anew on every bg command, so the picture is read
        // again even under the same name.
        const CommandResult result =
            m_commands.run(QStringLiteral("swaymsg"), {QStringLiteral("output"), setting.monitor,
                                                       QStringLiteral("bg"), *alias, QStringLiteral("fit")});
        if (!result.succeeded()) {
            return fail(toolFailure(QStringLiteral("swaymsg"), result));
        }
        // sway's answers do not name the background it shows; what can be checked is that the
        // name it was given still leads to this picture.
        if (QFileInfo(*alias).canonicalFilePath() != picture.canonicalFilePath()) {
            return fail(QStringLiteral("图片在设置期间被换掉了"));
        }
    }
    return true;
}

} // namespace platform
