// Times programs from process start to their first painted window, watching the middle of the
// screen of the X server it runs on, where a new dialog opens. Programs are run in turns.
//   startup-probe RUNS PROGRAM [PROGRAM...]
#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Grabs a 1 x 1 area of the whole screen (window id 0) at the centre of the primary screen's
// geometry, so any window that covers that point changes the colour returned.
QRgb centrePixel()
{
    QScreen* const screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    return screen->grabWindow(0, area.center().x(), area.center().y(), 1, 1).toImage().pixel(0, 0);
}

// Checks the condition first and then every half millisecond, returning true once it holds, or
// false once more than the given milliseconds have passed without it holding.
bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QThread::usleep(500);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup-probe RUNS PROGRAM [PROGRAM...]\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number, and a zero or negative count is raised to a
    // single run.
    const int runs = std::max(1, atoi(argv[1]));
    // Taken before any program runs, so the centre must show no window yet; a run counts as
    // painted from the moment the pixel differs from this colour.
    const QRgb empty = centrePixel();
    // One list of times per program, indexed by program - 2, because argv[0] and argv[1] are not
    // programs.
    std::vector<std::vector<double>> times(std::size_t(argc - 2));
    for (int run = 0; run < runs; ++run) {
        for (int program = 2; program < argc; ++program) {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QElapsedTimer timer;
            timer.start();
            process.start(QString::fromLocal8Bit(argv[program]), {});
            // The timer was started before the process, so the time covers process start, window
            // creation and first paint; one program that shows nothing within 20 s ends the whole
            // probe.
            if (!waitFor([&] { return centrePixel() != empty; }, 20000)) {
                std::fprintf(stderr, "%s showed no window\n", argv[program]);
                return 1;
            }
            times[std::size_t(program - 2)].push_back(double(timer.nsecsElapsed()) / 1e6);
            process.kill();
            process.waitForFinished(5000);
            // Waits for the centre to show the empty colour again, so the next program is not
            // taken as painted at once; a timeout here is ignored.
            waitFor([&] { return centrePixel() == empty; }, 5000);
        }
    }
    std::printf("| program | median ms to the first painted window | best ms |\n|---|---:|---:|\n");
    for (std::size_t program = 0; program < times.size(); ++program) {
        auto& list = times[program];
        std::sort(list.begin(), list.end());
        // Each list holds exactly runs times, never none; the upper median is taken, e.g. index 2
        // of four sorted times.
        std::printf("| %s | %.1f | %.1f |\n", argv[program + 2], list[list.size() / 2], list.front());
    }
    return 0;
}
