// The main window's peak resident memory (VmHWM) as a shop uses it: shown with its preview pane,
// then a Preview and a Generate as PNG, JPEG and BMP on one page, the buttons clicked as a user
// clicks them. One page a process, since a peak never comes down.
//
//   cmake --build build --target window-memory
//   xvfb-run -a -s "-screen 0 1366x768x24" build/bench/window-memory desktop|notebook [no-pane]
#include "BenchSupport.h"
#include "core/system/LargeBuffers.h"
#include "gui/WallpaperApp.h"
#include "gui/WallpaperDlg.h"
#include "gui/dialog/TabControl.h"
#include "gui/pages/DesktopDlg.h"
#include "gui/pages/NBDlg.h"
#include "gui/templates/ResourceIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Lets the event loop run for a while: frames of the live preview, paints, deferred work.
void settle(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
}

void report(const char* step)
{
    std::printf("| %s | %.1f MiB |\n", step, double(peakKilobytes()) / 1024);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    // As the program's main() does before the window opens.
    platform::keepLargeBuffersMapped();
    platform::shareOneHeapBetweenThreads();
    QApplication application(argc, argv);
    const bool desktop = argc > 1 && QByteArray(argv[1]) == "desktop";
    const bool pane = !(argc > 2 && QByteArray(argv[2]) == "no-pane");
    QTemporaryDir home;
    QTemporaryDir out;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    CWallpaperApp::setUpToolkit();
    QuietServices services;
    CWallpaperDlg window(services);
    if (!window.Create(nullptr)) {
        return 1;
    }
    window.setPreviewShown(pane);
    window.show();
    settle(500);
    std::printf("| %s page, the window %s its preview pane | peak resident memory |\n|---|---:|\n",
                desktop ? "desktop" : "notebook", pane ? "with" : "without");
    report("shown");
    window.tabControl()->tabBar()->setCurrentIndex(desktop ? 1 : 0);
    settle(300);
    report("its page shown, its preview drawn");
    WallpaperPage& page = desktop ? static_cast<WallpaperPage&>(window.desktopPage())
                                  : static_cast<WallpaperPage&>(window.notebookPage());
    const auto click = [&page](int id) {
        qobject_cast<QAbstractButton*>(page.controlById(id))->click();
        settle(200);
    };
    click(desktop ? rid::kDesktopPreview : rid::kNotebookPreview);
    report("after Preview");
    const char* const types[] = {"PNG", "JPEG", "BMP"};
    for (int type = 1; type <= 3; ++type) {
        services.path = out.filePath(QStringLiteral("wallpaper"));
        services.type = type;
        click(desktop ? rid::kDesktopGenerate : rid::kNotebookGenerate);
        report(qPrintable(QStringLiteral("after Generate as %1").arg(QLatin1String(types[type - 1]))));
    }
    return 0;
}
