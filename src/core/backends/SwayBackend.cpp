#include "core/backends/SwayBackend.h"

#include "core/backends/PlainAlias.h"

#include <QFileInfo>

namespace platform {

bool SwayBackend::setWallpaper(const QString& path)
{
    const QFileInfo picture(path);
    if (!picture.isFile() || !picture.isReadable()) {
        // sway would answer success for a file it cannot read.
        return fail(QStringLiteral("图片文件读不到"));
    }
    const std::optional<QString> alias = plainAlias(path);
    if (!alias || !isPlainPath(*alias)) {
        return fail(QStringLiteral("无法为 sway 准备图片的链接"));
    }
    // sway starts its background program anew on every bg command, so the picture is read
    // again even under the same name.
    const CommandResult result =
        m_commands.run(QStringLiteral("swaymsg"), {QStringLiteral("output"), QStringLiteral("*"),
                                                   QStringLiteral("bg"), *alias, QStringLiteral("fit")});
    if (!result.succeeded()) {
        return fail(toolFailure(QStringLiteral("swaymsg"), result));
    }
    // sway's answers do not name the background it shows; what can be checked is that the
    // name it was given still leads to this picture.
    return QFileInfo(*alias).canonicalFilePath() == picture.canonicalFilePath() ||
           fail(QStringLiteral("图片在设置期间被换掉了"));
}

} // namespace platform
