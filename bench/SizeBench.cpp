// Wallpapers at a screen's own size: the time a pixel costs at 1080p (the design size, drawn on
// the embedded background) and at larger sizes (the background drawn for the size), composing
// alone and composing with the PNG written; then the peak memory of one Generate at each size, in
// a process of its own, in frames of that size over what the process held before.
//
//   cmake --build build --target size-bench
//   QT_QPA_PLATFORM=offscreen build/bench/size-bench [rounds]
#include "BenchSupport.h"
#include "core/artwork/Backgrounds.h"
#include "core/system/LargeBuffers.h"
#include "core/wallpaper/Composer.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookWallpaper.h"
#include "core/wallpaper/WallpaperSize.h"
#include "tools/SampleRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Size {
    bool desktop;
    QSize pixels;
    bool drawn = false; // the design size with its background drawn, as every other size has it
};

const std::vector<Size> kSizes{
    {true, {1920, 1080}},  {true, {1920, 1080}, true}, {true, {2560, 1440}},        {true, {3840, 2160}},
    {true, {7680, 4320}},  {false, {1920, 1200}},      {false, {1920, 1200}, true}, {false, {2560, 1600}},
    {false, {3840, 2400}}, {false, {6912, 4320}},
};

// At the design size the wallpaper is made on the embedded background; drawn, on the same
// background drawn for it, which costs what drawing costs at every other size.
BackgroundLoader loaderFor(const Size& size)
{
    if (!size.drawn) {
        return {};
    }
    const bool desktop = size.desktop;
    const QSize pixels = size.pixels;
    return [desktop, pixels](QStringView) {
        return desktop ? artwork::drawDesktopBackground(0, pixels)
                       : artwork::drawNotebookBackground(0, pixels);
    };
}

QImage compose(const Size& size)
{
    if (size.desktop) {
        return composeDesktopWallpaperAt(samples::desktopRecord(), size.pixels, loaderFor(size));
    }
    NotebookWallpaperInfo info = samples::notebookRecord();
    return composeNotebookWallpaperAt(info, size.pixels, loaderFor(size));
}

void generate(const Size& size, const QString& path)
{
    QuietServices services;
    services.path = path;
    if (size.desktop) {
        const DesktopWallpaperInfo info = samples::desktopRecord();
        RenderDesktopWallpaper(services, &info, QString(), loaderFor(size), size.pixels);
    } else {
        NotebookWallpaperInfo info = samples::notebookRecord();
        RenderNotebookWallpaper(services, &info, QString(), loaderFor(size), size.pixels);
    }
}

// One Generate at a size, after a small one has loaded the fonts and the libraries: what the
// process held before, and its peak.
int runChild(int index, const QString& directory)
{
    const Size& size = kSizes[std::size_t(index)];
    generate({size.desktop, kSmallestWallpaper, false}, directory + QStringLiteral("/warm"));
    const long before = statusKilobytes("VmRSS");
    generate(size, directory + QStringLiteral("/wall"));
    std::printf("%ld %ld\n", before, peakKilobytes());
    return 0;
}

// Times each size's step, the sizes taken in turn in every round so that a slow moment of the
// machine falls on all of them alike; ms a picture.
std::vector<std::vector<double>> interleaved(int rounds, const std::function<void(const Size&)>& step)
{
    std::vector<std::vector<double>> times(kSizes.size());
    for (const Size& size : kSizes) {
        step(size); // warm up fonts and caches
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t index = 0; index < kSizes.size(); ++index) {
            QElapsedTimer timer;
            timer.start();
            step(kSizes[index]);
            times[index].push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    return times;
}

void report(const char* title, const std::vector<std::vector<double>>& times)
{
    std::printf("\n| %s | ms min / median / max | ns a pixel, median | against the design size as made | "
                "against it drawn |\n|---|---:|---:|---:|---:|\n",
                title);
    double madePerPixel = 0;
    double drawnPerPixel = 0;
    for (std::size_t index = 0; index < kSizes.size(); ++index) {
        const Size& size = kSizes[index];
        const Spread ms = spread(times[index]);
        const double perPixel = ms.median * 1e6 / (double(size.pixels.width()) * size.pixels.height());
        const bool design = index == 0 || kSizes[index - 1].desktop != size.desktop;
        if (design) {
            madePerPixel = perPixel;
            drawnPerPixel = 0;
        }
        if (size.drawn) {
            drawnPerPixel = perPixel;
        }
        const QString drawnRatio = drawnPerPixel > 0
                                       ? QStringLiteral("%1 x").arg(perPixel / drawnPerPixel, 0, 'f', 2)
                                       : QStringLiteral("");
        std::printf("| %s %s%s | %.1f / %.1f / %.1f | %.2f | %.2f x | %s |\n",
                    size.desktop ? "desktop" : "notebook", qPrintable(wallpaperSizeText(size.pixels)),
                    design       ? " (design, as made)"
                    : size.drawn ? " (design, drawn)"
                                 : "",
                    ms.min, ms.median, ms.max, perPixel, perPixel / madePerPixel, qPrintable(drawnRatio));
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    platform::keepLargeBuffersMapped(); // as the program does, before anything is allocated
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--child")) {
        return runChild(arguments[2].toInt(), arguments[3]);
    }
    const int rounds = arguments.size() > 1 ? std::max(3, arguments[1].toInt()) : 9;
    QTemporaryDir directory;

    std::printf("%d rounds, the sizes interleaved in each\n", rounds);
    report("composed in memory", interleaved(rounds, [](const Size& size) { compose(size); }));
    report("composed and written as PNG", interleaved(rounds, [&](const Size& size) {
               generate(size, directory.filePath(QStringLiteral("wall")));
           }));

    std::printf(
        "\n| one Generate (PNG) in a process of its own | before MiB | peak MiB | growth in frames |\n"
        "|---|---:|---:|---:|\n");
    for (std::size_t index = 0; index < kSizes.size(); ++index) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), QString::number(index), directory.path()});
        child.waitForFinished(-1);
        const QList<QByteArray> values = child.readAllStandardOutput().trimmed().split(' ');
        const double before = values.value(0).toDouble() / 1024;
        const double peak = values.value(1).toDouble() / 1024;
        const QSize pixels = kSizes[index].pixels;
        const double frame = double(pixels.width()) * pixels.height() * 4 / (1024.0 * 1024.0);
        std::printf("| %s %s%s | %.1f | %.1f | %.2f |\n", kSizes[index].desktop ? "desktop" : "notebook",
                    qPrintable(wallpaperSizeText(pixels)), kSizes[index].drawn ? " (drawn)" : "", before,
                    peak, (peak - before) / frame);
        std::fflush(stdout);
    }
    return 0;
}
