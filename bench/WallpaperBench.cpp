// Medians over repeated runs of each step of a Preview and a Generate, on the program's own
// backgrounds and on a photographic one made here, plus the peak memory of a whole Generate.
#include "BenchSupport.h"
#include "core/batch/Plan.h"
#include "core/batch/Run.h"
#include "core/batch/TemplateSheet.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/imaging/ImageExport.h"
#include "core/imaging/PngDecoder.h"
#include "core/imaging/PngEncoder.h"
#include "core/sheet/Sheet.h"
#include "core/system/LargeBuffers.h"
#include "core/wallpaper/Composer.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookWallpaper.h"
#include "core/wallpaper/OutputFlow.h"
#include "tools/SampleRecords.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QResource>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

// Tries the program's own PNG decoder first; a null result (not a PNG, or a form it does not take)
// falls back to Qt's image plugins.
QImage decode(const QByteArray& bytes)
{
    if (QImage fast = imaging::decodePng(bytes); !fast.isNull()) {
        return fast;
    }
    // QBuffer needs a non-const QByteArray, so the const input is copied first.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

struct Result {
    double median = 0;
    double best = 0;
};

// Returns the median and the fastest of runs timed calls, in milliseconds.
Result measure(int runs, const std::function<void()>& step)
{
    std::vector<double> times;
    // This untimed first call keeps one-off loading costs out of the median.
    step(); // warm up caches, fonts and plugins
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // Upper median: with 15 runs this is index 7, the eighth fastest.
    return {times[times.size() / 2], times.front()};
}

void row(const char* name, const Result& result, const QString& note = QString())
{
    // Prints one Markdown table row and flushes it at once, so rows show up as they are measured
    // even when stdout is a pipe.
    std::printf("| %-44s | %9.1f | %9.1f | %s\n", name, result.median, result.best, qPrintable(note));
    std::fflush(stdout);
}

// One whole Generate in a process of its own, which then reports its peak resident memory.
int runChild(const QString& mode, const QString& directory)
{
    QuietServices services;
    // A Generate writes under this path in the given directory, not in a user folder.
    services.path = directory + QStringLiteral("/wall");
    // The mode's ending chooses the file type: jpeg gives 2, bmp gives 3, and anything else (such
    // as png) gives 1, the same numbering main uses for PNG, JPEG and BMP.
    services.type = mode.endsWith(QLatin1String("jpeg")) ? 2 : mode.endsWith(QLatin1String("bmp")) ? 3 : 1;
    if (mode.startsWith(QLatin1String("desktop"))) {
        DesktopWallpaperInfo info = samples::desktopRecord();
        RenderDesktopWallpaper(services, &info, QString());
    } else {
        NotebookWallpaperInfo info = samples::notebookRecord();
        RenderNotebookWallpaper(services, &info, QString());
    }
    // Printed as the only line on stdout, because the parent reads all of it as one number.
    std::printf("%ld\n", peakKilobytes());
    return 0;
}

// Page faults of a warm Preview (the fifth in a row) in a process of its own, with the program's
// memory setting (keep) or the C library's defaults (plain).
int countFaults(const QString& page, const QString& memory, const QString& directory)
{
    // Any memory value other than keep leaves the C library's defaults, which is what plain stands
    // for.
    if (memory == QLatin1String("keep")) {
        platform::keepLargeBuffersMapped();
    }
    QuietServices services;
    const QString preview = directory + QStringLiteral("/preview.png");
    long faults = 0;
    // Each pass overwrites faults, so only the fifth Preview's minor plus major faults are
    // printed; the first four only warm the process up.
    for (int run = 0; run < 5; ++run) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        if (page == QLatin1String("desktop")) {
            const DesktopWallpaperInfo info = samples::desktopRecord();
            RenderDesktopWallpaper(services, &info, preview);
        } else {
            NotebookWallpaperInfo info = samples::notebookRecord();
            RenderNotebookWallpaper(services, &info, preview);
        }
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        faults = after.ru_minflt - before.ru_minflt + after.ru_majflt - before.ru_majflt;
    }
    std::printf("%ld\n", faults);
    return 0;
}

// The PNG filter choice on the wallpapers users save: every theme of both pages with the sample
// texts, and the photographic background with them. Time (median of runs) and size per choice.
int compareFilters(int runs)
{
    struct Group {
        const char* name;
        std::vector<QImage> pictures;
    };
    // The three groups are filled in this order, and the loop below reports them in the same
    // order.
    std::vector<Group> groups{{"desktop themes (6)", {}}, {"notebook themes (8)", {}}, {"photographic", {}}};
    for (int theme = 0; theme < 6; ++theme) {
        groups[0].pictures.push_back(composeDesktopWallpaper(samples::desktopRecord(theme)));
    }
    for (int theme = 0; theme < 8; ++theme) {
        NotebookWallpaperInfo info = samples::notebookRecord(theme);
        groups[1].pictures.push_back(composeNotebookWallpaper(info));
    }
    const QImage photo = photographicPicture();
    groups[2].pictures.push_back(
        composeDesktopWallpaper(samples::desktopRecord(), [&photo](QStringView) { return photo; }));

    struct Choice {
        const char* name;
        imaging::PngFilters filters;
    };
    // Adaptive comes first on purpose: the first choice's size becomes the base for every later
    // ratio in the same group.
    const Choice choices[] = {{"adaptive (every row its best of five)", imaging::PngFilters::Adaptive},
                              {"adaptive among None, Sub, Up", imaging::PngFilters::FastToDecode},
                              {"Sub", imaging::PngFilters::Sub},
                              {"Up", imaging::PngFilters::Up}};
    std::printf("| PNG filters, libdeflate level %d | group | median ms a picture | bytes a picture | size "
                "against adaptive |\n|---|---|---:|---:|---:|\n",
                imaging::kPngCompressionLevel);
    for (const Group& group : groups) {
        qint64 adaptiveBytes = 0;
        for (const Choice& choice : choices) {
            std::vector<double> times;
            qint64 bytes = 0;
            // Every run encodes the same pictures, so bytes is the same each time and the last
            // run's value stands for all.
            for (int run = 0; run < runs; ++run) {
                QElapsedTimer timer;
                timer.start();
                qint64 total = 0;
                for (const QImage& picture : group.pictures) {
                    total +=
                        imaging::encodePng(picture, imaging::kPngCompressionLevel, choice.filters).size();
                }
                // Divided by the group's picture count, so groups of 6, 8 and 1 pictures compare
                // per picture.
                times.push_back(double(timer.nsecsElapsed()) / 1e6 / double(group.pictures.size()));
                bytes = total / qint64(group.pictures.size());
            }
            // adaptiveBytes starts at 0 for each group and so takes the first choice's size; the
            // ratio of that first choice is then 1.000.
            adaptiveBytes = adaptiveBytes == 0 ? bytes : adaptiveBytes;
            std::printf("| %s | %s | %.1f | %lld | %.3f |\n", choice.name, group.name, spread(times).median,
                        static_cast<long long>(bytes), double(bytes) / double(adaptiveBytes));
            std::fflush(stdout);
        }
    }
    return 0;
}

// The batch's own work for each row of sheet, in-process: reading the background file, composing,
// encoding and saving to folder, as `murello-wallpaper batch --background` does it, at size (empty:
// each page's design size). The rows are made repeat times; every round after the first (fonts and
// plugins loaded, as in the running program) prints its milliseconds.
int renderRows(const QString& sheetPath, const QString& background, const QString& folder,
               const QString& format, int repeat, QSize size)
{
    // The empty second argument is passed as it stands; a sheet that cannot be read leaves
    // reading.sheet empty.
    const platform::SheetReading reading = platform::readSheet(sheetPath, QString());
    const std::optional<imaging::FileType> fileFormat = imaging::fileTypeNamed(format);
    // Exit code 2 marks bad input (unreadable sheet or unknown format name); 1 below marks a
    // failed run.
    if (!reading.sheet || !fileFormat) {
        return 2;
    }
    // The plan is made once; only reading the pictures and making the wallpapers are repeated.
    const batch::Plan plan = batch::planBatch(*reading.sheet, *fileFormat);
    batch::RunOptions options;
    options.folder = folder;
    options.format = *fileFormat;
    options.overwrite = true;
    options.size = size;
    for (int round = 0; round < repeat; ++round) {
        QElapsedTimer timer;
        timer.start();
        // The backgrounds are read again in every round and inside the timing, because the batch
        // reads them on each run.
        const batch::ShopPicturesReading pictures = batch::readShopPictures(background, plan.jobs, size);
        if (!pictures.error.isEmpty()) {
            return 1;
        }
        options.pictures = pictures.pictures;
        for (const batch::Job& job : plan.jobs) {
            if (!batch::makeWallpaper(job, options).made) {
                return 1;
            }
        }
        // Round 0 is made but not printed, so a repeat of 1 prints nothing and a repeat of 0 does
        // no work.
        if (round > 0) {
            std::printf("%.1f\n", double(timer.nsecsElapsed()) / 1e6);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Handled before keepLargeBuffersMapped below, so a plain child really runs with the C
    // library's defaults and only keep turns the setting on.
    if (arguments.size() == 5 && arguments[1] == QLatin1String("--faults")) {
        return countFaults(arguments[2], arguments[3], arguments[4]);
    }
    // As the program does, before anything is allocated.
    platform::keepLargeBuffersMapped();
    // Without a count, seven runs per choice.
    if (arguments.size() >= 2 && arguments[1] == QLatin1String("--filters")) {
        return compareFilters(arguments.size() == 3 ? arguments[2].toInt() : 7);
    }
    // The mode (e.g. desktop-jpeg) and the output directory come from the parent's --child call
    // further down.
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--child")) {
        return runChild(arguments[2], arguments[3]);
    }
    if ((arguments.size() == 3 || arguments.size() == 4) && arguments[1] == QLatin1String("--write-photo")) {
        // --write-photo FILE [WIDTHxHEIGHT]
        const QStringList size = arguments.value(3, QStringLiteral("1920x1080")).split(QLatin1Char('x'));
        // A missing or non-numeric part gives 0, and the resulting empty size makes the command
        // fail with 1 below.
        const QSize pixels(size.value(0).toInt(), size.value(1).toInt());
        QFile file(arguments[2]);
        // Exits with 0 only when the size is valid, the file opens and some bytes are written.
        return !pixels.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(photographicPng(pixels)) > 0
                   ? 0
                   : 1;
    }
    if ((arguments.size() == 7 || arguments.size() == 8) && arguments[1] == QLatin1String("--render")) {
        // --render SHEET BACKGROUND FOLDER FORMAT REPEAT [WIDTHxHEIGHT]
        QSize pixels;
        // Without a size, pixels stays an invalid QSize, which renderRows passes on meaning each
        // page's design size.
        if (arguments.size() == 8) {
            const QStringList size = arguments[7].split(QLatin1Char('x'));
            pixels = QSize(size.value(0).toInt(), size.value(1).toInt());
            if (pixels.isEmpty()) {
                return 2;
            }
        }
        // A REPEAT that is not a number becomes 0, so no round runs and the exit code is 0.
        return renderRows(arguments[2], arguments[3], arguments[4], arguments[5], arguments[6].toInt(),
                          pixels);
    }
    // With no options, each step is measured 15 times; in the table below that puts the median at
    // the eighth fastest.
    const int runs =
        arguments.size() == 3 && arguments[1] == QLatin1String("--runs") ? arguments[2].toInt() : 15;
    // Everything written below goes into this directory, which is removed when it goes out of
    // scope at the end of main.
    QTemporaryDir directory;
    const QString out = directory.path();

    std::printf("| step | median ms | best ms | note\n|---|---:|---:|---\n");
    // The photographic PNG is made once here and reused by the decode, draw, encode and
    // whole-command steps below.
    const QByteArray photo = photographicPng();
    row("decode photographic background", measure(runs, [&] { decode(photo); }),
        QStringLiteral("%1 MB PNG").arg(photo.size() / 1e6, 0, 'f', 1));
    for (const DesktopTheme& theme : kDesktopThemeTable) {
        const QByteArray bytes =
            QResource(QStringLiteral(":/DESIMG/") + theme.backgroundKey.toString()).uncompressedData();
        row(qPrintable(QStringLiteral("decode %1").arg(theme.backgroundKey)),
            measure(runs, [&] { decode(bytes); }),
            QStringLiteral("%1 MB").arg(bytes.size() / 1e6, 0, 'f', 2));
    }
    // The notebook backgrounds are named GENERAL_THEME1 to GENERAL_THEME8.
    for (int theme = 1; theme <= 8; ++theme) {
        const QByteArray bytes =
            QResource(QStringLiteral(":/NBIMG/GENERAL_THEME%1").arg(theme)).uncompressedData();
        row(qPrintable(QStringLiteral("decode GENERAL_THEME%1").arg(theme)),
            measure(runs, [&] { decode(bytes); }),
            QStringLiteral("%1 MB").arg(bytes.size() / 1e6, 0, 'f', 2));
    }

    for (const char* key : {"TOP", "COMPANYLOGO", "DESKTOPLOGO"}) {
        const QString name = QString::fromLatin1(key);
        const QImage logo = imaging::LoadDesktopImage(name);
        const QImage premultiplied = logo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A scratch target that every logo variant below draws onto at 10, 10; it is never
        // cleared, since only time counts.
        QImage buffer(912, 594, QImage::Format_RGB32);
        row(qPrintable(QStringLiteral("decode %1").arg(name)),
            measure(runs, [&] { imaging::LoadDesktopImage(name); }));
        // Area-average: QImage::scaled with SmoothTransformation shrinks first, and the result is
        // drawn unscaled.
        row(qPrintable(QStringLiteral("  area-average %1 to its place").arg(name)), measure(runs, [&] {
                QPainter painter(&buffer);
                painter.drawImage(QPoint(10, 10),
                                  logo.scaled(273, 87, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            }));
        // Bilinear: the painter scales while drawing into the 273 x 87 rectangle, with
        // SmoothPixmapTransform on.
        row(qPrintable(QStringLiteral("  bilinear %1 to its place").arg(name)), measure(runs, [&] {
                QPainter painter(&buffer);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(QRect(10, 10, 273, 87), logo);
            }));
        // The same two paths again on the premultiplied copy, which is converted once outside the
        // timing.
        row(qPrintable(QStringLiteral("  bilinear %1, premultiplied").arg(name)), measure(runs, [&] {
                QPainter painter(&buffer);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(QRect(10, 10, 273, 87), premultiplied);
            }));
        row(qPrintable(QStringLiteral("  area-average %1, premultiplied").arg(name)), measure(runs, [&] {
                QPainter painter(&buffer);
                painter.drawImage(QPoint(10, 10), premultiplied.scaled(273, 87, Qt::IgnoreAspectRatio,
                                                                       Qt::SmoothTransformation));
            }));
    }

    const QImage photoSurface = compositionSurface(decode(photo));
    const DesktopWallpaperInfo desktop = samples::desktopRecord();
    row("draw desktop texts", measure(runs, [&] {
            // A fresh copy on each call, so every run draws onto the untouched photo and not over
            // the previous texts.
            QImage dc = photoSurface.copy();
            DrawDesktopText(desktop, dc, false);
        }));
    NotebookWallpaperInfo notebook = samples::notebookRecord();
    // The sample's feature lines are swapped for three long CJK lines, so the timing covers long
    // lines needing fallback fonts.
    notebook.featureLine1 = QString::fromUtf16(u"机身轻薄好携带，续航持久，出门办公一整天不用找插座");
    notebook.featureLine2 = QString::fromUtf16(u"高分辨率高刷新率屏幕，文字细腻，画面滑动更顺滑");
    notebook.featureLine3 = QString::fromUtf16(u"支持快速充电，充电半小时就能应付大半天日常使用");
    row("draw notebook texts", measure(runs, [&] {
            QImage dc = compositionSurface(QImage(1920, 1200, QImage::Format_RGB32));
            DrawNotebookText(notebook, dc, false);
        }));

    for (const auto& [name, mime] :
         {std::pair{"png", imaging::kPngMime}, std::pair{"jpeg", imaging::kJpegMime},
          std::pair{"bmp", imaging::kBmpMime}}) {
        const QString file = out + QStringLiteral("/encoded");
        // Every run writes to the same file, so the size note reads the file the last run left.
        const Result result = measure(runs, [&] { imaging::SaveBitmapAs(photoSurface, file, mime); });
        row(qPrintable(QStringLiteral("encode and write photographic %1").arg(QLatin1String(name))), result,
            QStringLiteral("%1 MB").arg(QFile(file).size() / 1e6, 0, 'f', 2));
    }

    // The PNG encoders to choose from, on the picture users would bring.
    std::printf(
        "\n| PNG encoder, photographic 1920 x 1080 | median ms | best ms | size\n|---|---:|---:|---\n");
    QByteArray reference;
    const auto qtPng = [&](int quality) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(quality);
        writer.write(photoSurface);
        return bytes;
    };
    // The size at Qt's default setting, against which sizeNote gives every other encoder's ratio.
    reference = qtPng(-1);
    const auto sizeNote = [&reference](const QByteArray& bytes) {
        return QStringLiteral("%1 MB, %2 x zlib's default")
            .arg(bytes.size() / 1e6, 0, 'f', 2)
            .arg(double(bytes.size()) / double(reference.size()), 0, 'f', 3);
    };
    row("Qt's libpng writer, zlib level 6 (default)", measure(runs, [&] { qtPng(-1); }), sizeNote(reference));
    // For the size note, the quality-80 output is encoded once more outside the timing.
    row("Qt's libpng writer, zlib level 1", measure(runs, [&] { qtPng(80); }), sizeNote(qtPng(80)));
    for (const int level : {1, 2, 3, 4, 6}) {
        // Made once outside the timing, only for the size note; the timed lambda encodes again.
        const QByteArray ours = imaging::encodePng(photoSurface, level);
        row(qPrintable(QStringLiteral("ours: adaptive filters, libdeflate level %1").arg(level)),
            measure(runs, [&] { imaging::encodePng(photoSurface, level); }), sizeNote(ours));
    }
    std::printf("\n| step | median ms | best ms | note\n|---|---:|---:|---\n");

    // Whole commands, as the buttons run them.
    QuietServices services;
    const QString preview = out + QStringLiteral("/wallpapertmp.png");
    // Hands the photo to the renderers in place of a theme background; the key they ask for is
    // ignored.
    const BackgroundLoader photoLoader = [&photo](QStringView) {
        return decode(photo);
    };
    // Decode, surface and PNG save with no text: the least any Preview on the photo can take.
    row("floor: decode + PNG of the photo, no text", measure(runs, [&] {
            imaging::SaveBitmapAs(compositionSurface(decode(photo)), preview, imaging::kPngMime);
        }));
    // The size note reads the preview file the last timed run wrote.
    row("Preview, desktop, photographic background",
        measure(runs, [&] { RenderDesktopWallpaper(services, &desktop, preview, photoLoader); }),
        QStringLiteral("%1 MB").arg(QFile(preview).size() / 1e6, 0, 'f', 2));
    row("Preview, desktop theme 1",
        measure(runs, [&] { RenderDesktopWallpaper(services, &desktop, preview); }));
    row("Preview, notebook theme 1", measure(runs, [&] {
            NotebookWallpaperInfo info = samples::notebookRecord();
            RenderNotebookWallpaper(services, &info, preview);
        }));
    // Set only after the Previews, so only the Generate rows write under out/wall.
    services.path = out + QStringLiteral("/wall");
    // Types 1, 2 and 3 are PNG, JPEG and BMP, matching kind and the numbering in runChild.
    for (int type = 1; type <= 3; ++type) {
        services.type = type;
        const char* kind = type == 1 ? "PNG" : type == 2 ? "JPEG" : "BMP";
        row(qPrintable(QStringLiteral("Generate %1, desktop theme 1").arg(QLatin1String(kind))),
            measure(runs, [&] { RenderDesktopWallpaper(services, &desktop, QString()); }));
        row(qPrintable(QStringLiteral("Generate %1, desktop, photographic").arg(QLatin1String(kind))),
            measure(runs, [&] { RenderDesktopWallpaper(services, &desktop, QString(), photoLoader); }));
        row(qPrintable(QStringLiteral("Generate %1, notebook theme 1").arg(QLatin1String(kind))),
            measure(runs, [&] {
                NotebookWallpaperInfo info = samples::notebookRecord();
                RenderNotebookWallpaper(services, &info, QString());
            }));
    }

    std::printf("\n| whole process, one Generate | peak resident memory |\n|---|---:|\n");
    for (const QString& mode : {QStringLiteral("desktop-png"), QStringLiteral("desktop-jpeg"),
                                QStringLiteral("desktop-bmp"), QStringLiteral("notebook-png")}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Each Generate runs in a fresh process, because a peak resident size only grows and would
        // carry over from the steps above.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, out});
        child.waitForFinished(60000);
        // A child that fails or prints nothing gives 0 from toLong, which shows as 0.0 MiB.
        const long kilobytes = child.readAllStandardOutput().trimmed().toLong();
        std::printf("| %s | %.1f MiB |\n", qPrintable(mode), kilobytes / 1024.0);
    }

    std::printf(
        "\n| page faults of a warm Preview (the fifth) | C library's defaults | the program's setting |\n"
        "|---|---:|---:|\n");
    for (const QString& page : {QStringLiteral("desktop"), QStringLiteral("notebook")}) {
        QStringList counts;
        // plain is started first, so counts[0] and counts[1] fall under the defaults and setting
        // columns in that order.
        for (const QString& memory : {QStringLiteral("plain"), QStringLiteral("keep")}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--faults"), page, memory, out});
            child.waitForFinished(60000);
            counts << QString::fromLatin1(child.readAllStandardOutput().trimmed());
        }
        std::printf("| %s theme 1 | %s | %s |\n", qPrintable(page), qPrintable(counts[0]),
                    qPrintable(counts[1]));
    }
    return 0;
}
