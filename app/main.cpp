#include "app/WallpaperApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("murello-wallpaper"));
    QApplication::setDesktopFileName(QStringLiteral("murello-wallpaper"));

    CWallpaperApp wallpaperApp;
    return wallpaperApp.InitInstance() ? QApplication::exec() : 0;
}
