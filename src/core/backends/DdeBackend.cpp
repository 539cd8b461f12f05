/*
 * Sets the picture on each monitor over D-Bus through SystemCommands, trying the newer service
 * names before the older ones. monitorNames reads the Display service's monitor object paths and
 * each monitor's Name. setWallpaper then calls SetMonitorBackground on the Appearance service for
 * each name and stops at the first failure.
 */
#include "core/backends/DdeBackend.h"

namespace platform {
namespace {

QString objectPath(const QString& service)
{
    // Service name to object path: "org.deepin.dde.Display1" becomes "/org/deepin/dde/Display1".
    return QLatin1Char('/') + QString(service).replace(QLatin1Char('.'), QLatin1Char('/'));
}

} // namespace

bool DdeBackend::setWallpaper(const QString& path)
{
    struct Generation {
        const char* appearance; // service, and path with "/" for "."
        const char* display;
        const char* monitor; // the interface of a monitor object
    };
    static constexpr Generation kGenerations[] = {
        {"org.deepin.dde.Appearance1", "org.deepin.dde.Display1", "org.deepin.dde.Display1.Monitor"},
        {"com.deepin.daemon.Appearance", "com.deepin.daemon.Display", "com.deepin.daemon.Display.Monitor"},
    };
    for (const Generation& generation : kGenerations) {
        const QString appearance = QString::fromLatin1(generation.appearance);
        if (!m_commands.dbusNameHasOwner(appearance)) {
            // A name with no owner moves on to the older generation only when the bus itself
            // answered; a silent bus fails at once.
            if (!m_commands.busAnswered()) {
                return fail(QStringLiteral("会话总线（D-Bus）没有应答"));
            }
            continue;
        }
        const QString display = QString::fromLatin1(generation.display);
        const QStringList monitors = monitorNames(display, QString::fromLatin1(generation.monitor));
        if (monitors.isEmpty()) {
            return fail(m_commands.busAnswered() ? QStringLiteral("深度桌面的显示服务没有列出显示器")
                                                 : QStringLiteral("深度桌面的显示服务没有应答"));
        }
        // The desktop offers no choice of fit: it shows the picture as it always does.
        for (const QString& monitor : monitors) {
            if (!m_commands.callDBus(appearance, objectPath(appearance), appearance,
                                     QStringLiteral("SetMonitorBackground"), {monitor, path})) {
                // Monitors set before the failing one keep the new picture.
                return fail(m_commands.busAnswered()
                                ? QStringLiteral("深度桌面的外观服务没有设置显示器 %1 的背景").arg(monitor)
                                : QStringLiteral("深度桌面的外观服务没有应答"));
            }
        }
        // The first generation whose service runs decides; the older one is not tried after it.
        return true;
    }
    return fail(QStringLiteral("深度桌面的外观服务没有运行"));
}

QStringList DdeBackend::monitorNames(const QString& display, const QString& monitorInterface)
{
    const auto paths =
        m_commands.dbusProperty(display, objectPath(display), display, QStringLiteral("Monitors"));
    QStringList names;
    for (const QString& monitor : paths ? paths->toStringList() : QStringList()) {
        const auto name = m_commands.dbusProperty(display, monitor, monitorInterface, QStringLiteral("Name"));
        // Monitors whose Name is missing or empty are left out; if none remain, setWallpaper
        // fails.
        if (name && !name->toString().isEmpty()) {
            names << name->toString();
        }
    }
    return names;
}

} // namespace platform
