/*
 * Checks whether an X display can be reached, from the platform variables and one trial
 * connection, and returns a two-language reason when it cannot.
 */
#include "gui/DisplayCheck.h"

#include <xcb/xcb.h>

#include <memory>

namespace platform {

QString missingDisplayReason()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // Only an unset platform or one whose name starts with xcb goes on to the X checks.
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb"))) {
        return {}; // offscreen, wayland, ...: not ours to check
    }
    // With no platform chosen, a set WAYLAND_DISPLAY is taken to mean an X display is not needed.
    if (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return {};
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        return QStringLiteral("没有可用的图形界面：DISPLAY 未设置。请在桌面会话中启动本程序。\n"
                              "No display: DISPLAY is not set. Start the program from a desktop session.");
    }
    // A null display name makes xcb_connect read DISPLAY itself; the unique_ptr closes the trial
    // connection on every return.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection.get()) != 0) {
        return QStringLiteral("无法连接到图形界面 %1。请在桌面会话中启动本程序。\n"
                              "Cannot connect to the display %1. Start the program from a desktop session.")
            .arg(display);
    }
    return {};
}

} // namespace platform
