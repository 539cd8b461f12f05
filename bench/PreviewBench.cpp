// The live preview while typing, in the real main window: from a keystroke in a field to the pane
// showing the picture of the form as it then stood (median and 95th percentile), and the longest
// the GUI thread went without turning its event loop. On each page, on the page's own theme and on
// a photographic background.
//
//   cmake --build build --target preview-bench
//   QT_QPA_PLATFORM=offscreen build/bench/preview-bench [keystrokes] [milliseconds between them] [WxH]
//
// With a size, the window's size choice is set to it first, as staff would pick it.
#include "BenchSupport.h"
#include "core/system/LargeBuffers.h"
#include "core/wallpaper/WallpaperSize.h"
#include "gui/SizeChooser.h"
#include "gui/WallpaperApp.h"
#include "gui/WallpaperDlg.h"
#include "gui/dialog/TabControl.h"
#include "gui/templates/ResourceIds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <map>

namespace {

// What a typist does to a field: types a configuration, then takes it back again.
struct Keystroke {
    int key;
    QString text;
};

std::vector<Keystroke> typing(int count)
{
    const QString words = QStringLiteral("英特尔 酷睿 i7-13700H 十四核 二十线程 最高 5.0GHz");
    std::vector<Keystroke> keys;
    while (static_cast<int>(keys.size()) < count) {
        for (const QChar c : words) {
            keys.push_back({0, QString(c)});
        }
        for (qsizetype i = 0; i < words.size(); ++i) {
            keys.push_back({Qt::Key_Backspace, QString()});
        }
    }
    keys.resize(static_cast<std::size_t>(count));
    return keys;
}

struct Result {
    std::vector<double> latencies; // ms, keystroke to its picture in the pane
    double longestStall = 0;       // ms, the longest turn of the GUI thread's event loop
    double longestKeystroke = 0;   // ms, the line edit taking a key, the form read and the request sent
    double longestOther = 0;       // ms, the longest turn with no keystroke in it: frames shown and painted
    int frames = 0;
};

Result typeInto(CWallpaperDlg& window, QLineEdit* field, int count, int interval)
{
    Result result;
    QElapsedTimer clock;
    clock.start();
    std::map<quint64, qint64> sentAt; // request serial -> ns
    const QMetaObject::Connection shown =
        QObject::connect(window.previewPane(), &PreviewPane::frameShown, [&](quint64 serial) {
            const qint64 now = clock.nsecsElapsed();
            ++result.frames;
            // Every keystroke whose form this frame shows, or a later one, is now on screen.
            for (auto it = sentAt.begin(); it != sentAt.end() && it->first <= serial;) {
                result.latencies.push_back(double(now - it->second) / 1e6);
                it = sentAt.erase(it);
            }
        });
    // A heartbeat every millisecond: the gaps between its beats are the GUI thread's stalls.
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    qint64 lastBeat = clock.nsecsElapsed();
    bool keyInBeat = false;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double stall = double(now - lastBeat) / 1e6 - 1.0;
        result.longestStall = std::max(result.longestStall, stall);
        if (!keyInBeat) {
            result.longestOther = std::max(result.longestOther, stall);
        }
        keyInBeat = false;
        lastBeat = now;
    });
    heartbeat.start(1);

    const std::vector<Keystroke> keys = typing(count);
    std::size_t next = 0;
    QTimer typist;
    typist.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (next == keys.size()) {
            typist.stop();
            if (sentAt.empty()) {
                loop.quit();
            }
            return;
        }
        const Keystroke& key = keys[next++];
        const qint64 now = clock.nsecsElapsed();
        QKeyEvent press(QEvent::KeyPress, key.key, Qt::NoModifier, key.text);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, key.key, Qt::NoModifier, key.text);
        QApplication::sendEvent(field, &release);
        sentAt[window.previewSerial()] = now;
        keyInBeat = true;
        result.longestKeystroke = std::max(result.longestKeystroke, double(clock.nsecsElapsed() - now) / 1e6);
    });
    const QMetaObject::Connection done =
        QObject::connect(window.previewPane(), &PreviewPane::frameShown, [&](quint64) {
            if (next == keys.size() && sentAt.empty()) {
                loop.quit();
            }
        });
    typist.start(interval);
    loop.exec();
    QObject::disconnect(shown);
    QObject::disconnect(done);
    return result;
}

void settle(CWallpaperDlg& window)
{
    QElapsedTimer clock;
    clock.start();
    while (window.previewPane()->shownSerial() != window.previewSerial() && clock.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // As the program's main() does before the window opens.
    platform::keepLargeBuffersMapped();
    platform::shareOneHeapBetweenThreads();
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const int interval = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    CWallpaperApp::setUpToolkit();
    QuietServices services;
    CWallpaperDlg window(services);
    if (!window.Create(nullptr)) {
        return 1;
    }
    window.setPreviewShown(true);
    window.show();
    const QImage photo = photographicPicture();
    QString sizeNote = QStringLiteral("the design size");
    if (argc > 3) {
        const SizeReading size = readWallpaperSize(QString::fromLocal8Bit(argv[3]));
        SizeChooser* const chooser = window.sizeChooser();
        const int index =
            size.size ? chooser->findText(wallpaperSizeText(*size.size), Qt::MatchStartsWith) : -1;
        if (index < 0) {
            std::fprintf(stderr, "%s is not in the size list\n", argv[3]);
            return 2;
        }
        chooser->setCurrentIndex(index);
        Q_EMIT chooser->activated(index);
        sizeNote = chooser->currentText();
    }

    std::printf("%d keystrokes a case, one every %d ms, wallpapers at %s; ms from a keystroke to its picture "
                "in the pane\n\n",
                count, interval, qPrintable(sizeNote));
    std::printf("| page, background | median | 95th percentile | max | frames | longest GUI stall | of it: a "
                "keystroke handled | no keystroke in it |\n|---|---:|---:|---:|---:|---:|---:|---:|\n");
    struct Case {
        const char* name;
        int tab;
        int field;
        bool photographic;
    };
    const Case cases[] = {
        {"notebook, its theme", 0, rid::kNotebookCpu, false},
        {"notebook, photographic", 0, rid::kNotebookCpu, true},
        {"desktop, its theme", 1, rid::kDesktopCpu, false},
        {"desktop, photographic", 1, rid::kDesktopCpu, true},
    };
    for (const Case& item : cases) {
        window.tabControl()->tabBar()->setCurrentIndex(item.tab);
        window.setPreviewLoader(item.photographic ? BackgroundLoader([&photo](QStringView) { return photo; })
                                                  : BackgroundLoader());
        settle(window);
        WallpaperPage& page = item.tab == 0 ? static_cast<WallpaperPage&>(window.notebookPage())
                                            : static_cast<WallpaperPage&>(window.desktopPage());
        auto* const field = qobject_cast<QLineEdit*>(page.controlById(item.field));
        field->setFocus();
        const Result result = typeInto(window, field, count, interval);
        const Spread latency = spread(result.latencies);
        std::printf("| %s | %.1f | %.1f | %.1f | %d | %.1f | %.1f | %.1f |\n", item.name, latency.median,
                    percentile(result.latencies, 0.95), latency.max, result.frames, result.longestStall,
                    result.longestKeystroke, result.longestOther);
        std::fflush(stdout);
    }
    return 0;
}
