/*
 * Starts the window application: it refuses to start without a display, then creates QApplication,
 * sets its names and runs the main window through CWallpaperApp.
 */
#include "app/WallpaperApp.h"

#include "platform/DisplayCheck.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Checked before QApplication is created, since that needs a display; the reason is printed
    // and the status is 1.
    if (const QString reason = platform::missingDisplayReason(); !reason.isEmpty()) {
        std::fprintf(stderr, "murello-wallpaper: %s\n", reason.toLocal8Bit().constData());
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("murello-wallpaper"));
    QApplication::setDesktopFileName(QStringLiteral("com.murello.Wallpaper"));

    CWallpaperApp wallpaperApp;
    // InitInstance shows the main window modally and always returns false, so exec is skipped and
    // the program returns 0 once the window closes.
    return wallpaperApp.InitInstance() ? QApplication::exec() : 0;
}
