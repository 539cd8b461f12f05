/*
 * Sets the desktop background through the XDG desktop portal's Wallpaper interface, and checks
 * that interface exists by reading its version property. The portal answers through a Request
 * response: 0 counts as success, and any other code, or no answer, is reported through fail.
 */
#include "core/backends/PortalBackend.h"

#include <QVariantMap>

namespace platform {
namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.Wallpaper");

} // namespace

bool PortalBackend::answers(SystemCommands& commands)
{
    return commands
        .dbusProperty(QStringLiteral("org.freedesktop.portal.Desktop"),
                      QStringLiteral("/org/freedesktop/portal/desktop"), kInterface,
                      QStringLiteral("version"))
        .has_value();
}

bool PortalBackend::setWallpaper(const QString& path)
{
    // Only the background is set, with no preview dialog for the user to confirm.
    const QVariantMap options{{QStringLiteral("set-on"), QStringLiteral("background")},
                              {QStringLiteral("show-preview"), false}};
    const std::optional<uint> response = m_commands.callPortalRequest(
        kInterface, QStringLiteral("SetWallpaperURI"), {QString(), fileUri(path), options});
    if (!response) {
        return fail(QStringLiteral("桌面门户没有回应"));
    }
    return *response == 0 || fail(*response == 1 ? QStringLiteral("在桌面门户里取消了")
                                                 : QStringLiteral("桌面门户没有设置成功"));
}

} // namespace platform
