// Renders sample wallpapers with realistic shop texts through the program's own composition.
#include "core/catalog/NotebookCatalog.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/FormReading.h"
#include "core/wallpaper/NotebookWallpaper.h"
#include "tools/SampleRecords.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>

namespace {

// Builds one desktop wallpaper for a theme. The theme's table row supplies both the background
// image key and whether the text is drawn dark, so text and background stay matched.
QImage desktopWallpaper(int theme)
{
    const DesktopWallpaperInfo info = samples::desktopRecord(theme);
    const auto row = DesktopThemeTable(theme);
    QImage dc = compositionSurface(imaging::LoadDesktopImage(row->backgroundKey));
    DrawDesktopText(info, dc, row->darkText);
    return dc;
}

// Builds one notebook wallpaper. The three feature lines come from the model catalog and override
// whatever the sample record held. The theme table picks the background and the text shade.
QImage notebookWallpaper(int theme, int model)
{
    NotebookWallpaperInfo info = samples::notebookRecord(theme, model);
    const NotebookModel* row = NotebookModelCatalog(model);
    info.featureLine1 = QString::fromUtf16(row->featureLine1);
    info.featureLine2 = QString::fromUtf16(row->featureLine2);
    info.featureLine3 = QString::fromUtf16(row->featureLine3);
    const NotebookTheme& look = NotebookThemeTable(theme);
    QImage dc = compositionSurface(imaging::LoadNotebookImage(look.backgroundKey));
    DrawNotebookText(info, dc, look.darkText);
    return dc;
}

// Writes an image as JPEG, PNG or another format chosen by QImageWriter from the path's suffix. On
// success the path goes to stdout; on failure it goes to stderr.
bool save(const QImage& image, const QString& path)
{
    QImageWriter writer(path);
    // Quality 88 applies to lossy formats such as JPEG.
    writer.setQuality(88);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Every background with its sample texts, in a grid of thumbnails.
QImage contactSheet(const QList<QImage>& wallpapers, int columns)
{
    const QSize cell(640, 400);
    // Ceiling division, so a partial last row still gets space. For example, 10 wallpapers in 4
    // columns gives (10+3)/4 = 3 rows.
    const int rows = int((wallpapers.size() + columns - 1) / columns);
    // Each cell is surrounded by 16-pixel gutters, so 4 columns give 4*640 + 5*16 = 2640 pixels of
    // width.
    QImage sheet(columns * cell.width() + (columns + 1) * 16, rows * cell.height() + (rows + 1) * 16,
                 QImage::Format_RGB32);
    sheet.fill(QColor(0x20, 0x20, 0x24));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < wallpapers.size(); ++i) {
        // KeepAspectRatio fits the image inside 640x400, so a 16:9 image becomes 640x360 and
        // leaves 20 pixels above and below for centering.
        const QImage thumb = wallpapers[i].scaled(cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Places the thumbnail by row-major index. For example, i=5 with 4 columns lands in column
        // 1, row 1, at (672, 432).
        const QPoint at(16 + (i % columns) * (cell.width() + 16), 16 + (i / columns) * (cell.height() + 16));
        painter.drawImage(
            at + QPoint((cell.width() - thumb.width()) / 2, (cell.height() - thumb.height()) / 2), thumb);
    }
    return sheet;
}

} // namespace

int main(int argc, char* argv[])
{
    // Created before any painting because QPainter text drawing on a QImage needs a
    // QGuiApplication.
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: murello-samples OUTPUT-FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QList<QImage> all;
    // Desktop themes come first, then one notebook wallpaper per notebook theme, all for model 1.
    // Index positions in the list follow this order.
    for (int theme = 0; theme < int(kDesktopThemeTable.size()); ++theme) {
        all << desktopWallpaper(theme);
    }
    for (int theme = 0; theme < int(kNotebookThemeTable.size()); ++theme) {
        all << notebookWallpaper(theme, 1);
    }
    bool ok = save(all.front(), out.filePath(QStringLiteral("desktop-wallpaper.jpg")));
    // Index 6 counts into the combined list, desktop themes first.
    ok = save(all.at(6), out.filePath(QStringLiteral("notebook-wallpaper.jpg"))) && ok;
    // save is called before the && ok, so every file is still attempted after an earlier failure.
    ok = save(contactSheet(all, 4), out.filePath(QStringLiteral("contact-sheet.jpg"))) && ok;
    // The same designs at screens' own sizes: a 4K monitor, and a 3:2 notebook panel.
    ok = save(composeDesktopWallpaperAt(samples::desktopRecord(0), QSize(3840, 2160)),
              out.filePath(QStringLiteral("desktop-wallpaper-3840x2160.jpg"))) &&
         ok;
    NotebookWallpaperInfo notebook = samples::notebookRecord(0, 1);
    ok = save(composeNotebookWallpaperAt(notebook, QSize(3000, 2000)),
              out.filePath(QStringLiteral("notebook-wallpaper-3000x2000.jpg"))) &&
         ok;
    // A price card with every element on, as of a fixed moment so that the picture stays the same;
    // its crossed-out price says what it was.
    pricecard::PriceCardFields card;
    card.originalPrice = QStringLiteral("6499");
    card.promotionPrice = QStringLiteral("4599");
    card.struckBasis = QStringLiteral("12月1日至7日售价");
    card.promotionWording = QStringLiteral("限时特惠");
    card.end = QStringLiteral("2026-12-31 20:00");
    card.instalments = QStringLiteral("12");
    card.qrText = QStringLiteral("https://shop.example.cn/p/m500");
    // Starts from the same desktop record as the 4K sample. Only the price card is added.
    DesktopWallpaperInfo promoted = samples::desktopRecord(0);
    // A fixed reading moment inside the promotion window keeps the rendered card identical between
    // runs. Only the card part of the result is kept.
    promoted.card = pricecard::readPriceCard(card, Page::Desktop, drawnPriceFen(promoted),
                                             QDateTime(QDate(2026, 12, 20), QTime(10, 0)))
                        .card;
    ok = save(composeDesktopWallpaper(promoted), out.filePath(QStringLiteral("price-card-wallpaper.jpg"))) &&
         ok;
    // The same card on a portrait signage screen: the picture above, the column and the card below.
    ok = save(composeDesktopWallpaperAt(promoted, QSize(1080, 1920)),
              out.filePath(QStringLiteral("price-card-wallpaper-1080x1920.jpg"))) &&
         ok;
    // Returns 1 if any file failed to write and 0 if all were written, while 2 is reserved for
    // wrong usage.
    return ok ? 0 : 1;
}
