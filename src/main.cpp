#include "cli/CommandLine.h"
#include "gui/WallpaperApp.h"

#include "core/system/LargeBuffers.h"
#include "core/text/FontSubstitute.h"
#include "gui/DisplayCheck.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char* argv[])
{
    platform::keepLargeBuffersMapped();
    // The self-contained package carries Noto Sans CJK beside the program for systems without a
    // Chinese font; the command line draws too, so this comes before it.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    platform::useFontsWhereNoneWritesChinese(QFileInfo(program).path() +
                                             QStringLiteral("/../share/murello-wallpaper/fonts"));
    // Arguments ask for work that needs no display; without them the window opens.
    if (const std::optional<int> status = runCommandLine(argc, argv)) {
        return *status;
    }
    if (const QString reason = platform::missingDisplayReason(); !reason.isEmpty()) {
        std::fprintf(stderr, "murello-wallpaper: %s\n", reason.toLocal8Bit().constData());
        return 1;
    }
    // The window's few threads allocate rarely but in frames: one heap lets them reuse each
    // other's. The batch keeps a heap a thread, as its threads allocate all the time.
    platform::shareOneHeapBetweenThreads();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("murello-wallpaper"));
    QApplication::setDesktopFileName(QStringLiteral("com.murello.Wallpaper"));

    // The whole life of the window is one modal run inside InitInstance, which always answers false:
    // the event loop is never entered after it.
    CWallpaperApp wallpaperApp;
    static_cast<void>(wallpaperApp.InitInstance());
    return 0;
}
