// Renders sample wallpapers with realistic shop texts through the program's own composition.
#include "imaging/EmbeddedImages.h"
#include "pages/DesktopWallpaper.h"
#include "pages/NotebookCatalog.h"
#include "pages/NotebookWallpaper.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>

namespace {

DesktopWallpaperInfo desktopSample(int theme)
{
    DesktopWallpaperInfo info;
    info.themeIndex = theme;
    info.productName = BuildProductName(QStringLiteral("Murello 家悦"), QStringLiteral("S7 Pro-2025"));
    info.price = 5999;
    info.cpu = QStringLiteral("英特尔 酷睿 i7-14700 二十核");
    info.display = QStringLiteral("27英寸 2K 高清护眼屏");
    info.graphics = QStringLiteral("RTX 4060 8GB 独立显卡");
    info.disk = QStringLiteral("1TB PCIe 固态硬盘");
    info.memory = QStringLiteral("32GB DDR5 5600MHz");
    info.os = QStringLiteral("Windows 11 家庭中文版");
    return info;
}

QImage desktopWallpaper(int theme)
{
    const DesktopWallpaperInfo info = desktopSample(theme);
    const auto row = DesktopThemeTable(theme);
    QImage dc = compositionSurface(imaging::LoadDesktopImage(row->backgroundKey));
    DrawDesktopText(info, dc, row->darkText);
    return dc;
}

QImage notebookWallpaper(int theme, int model)
{
    NotebookWallpaperInfo info;
    info.themeIndex = theme;
    info.modelIndex = model;
    info.productName = QStringLiteral("Murello 轻风 14 Pro 2025款");
    info.price = parseNotebookPrice(u"5299");
    info.cpu = QStringLiteral("十二核高性能处理器");
    info.display = QStringLiteral("14英寸 2.8K 120Hz 护眼屏");
    info.graphics = QStringLiteral("高性能集成显卡");
    info.disk = QStringLiteral("1TB 固态硬盘");
    info.memory = QStringLiteral("32GB 高频内存");
    info.os = QStringLiteral("Windows 11 家庭中文版");
    const NotebookModel* row = NotebookModelCatalog(model);
    info.featureLine1 = row->featureLine1;
    info.featureLine2 = row->featureLine2;
    info.featureLine3 = row->featureLine3;
    const NotebookTheme& look = NotebookThemeTable(theme);
    QImage dc = compositionSurface(imaging::LoadNotebookImage(look.backgroundKey));
    DrawNotebookText(info, dc, look.darkText);
    return dc;
}

bool save(const QImage& image, const QString& path)
{
    QImageWriter writer(path);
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
    const int rows = int((wallpapers.size() + columns - 1) / columns);
    QImage sheet(columns * cell.width() + (columns + 1) * 16, rows * cell.height() + (rows + 1) * 16,
                 QImage::Format_RGB32);
    sheet.fill(QColor(0x20, 0x20, 0x24));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < wallpapers.size(); ++i) {
        const QImage thumb = wallpapers[i].scaled(cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QPoint at(16 + (i % columns) * (cell.width() + 16), 16 + (i / columns) * (cell.height() + 16));
        painter.drawImage(
            at + QPoint((cell.width() - thumb.width()) / 2, (cell.height() - thumb.height()) / 2), thumb);
    }
    return sheet;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: murello-samples OUTPUT-FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QList<QImage> all;
    for (int theme = 0; theme < int(kDesktopThemeTable.size()); ++theme) {
        all << desktopWallpaper(theme);
    }
    for (int theme = 0; theme < int(kNotebookThemeTable.size()); ++theme) {
        all << notebookWallpaper(theme, 1);
    }
    bool ok = save(all.front(), out.filePath(QStringLiteral("desktop-wallpaper.jpg")));
    ok = save(all.at(6), out.filePath(QStringLiteral("notebook-wallpaper.jpg"))) && ok;
    ok = save(contactSheet(all, 4), out.filePath(QStringLiteral("contact-sheet.jpg"))) && ok;
    return ok ? 0 : 1;
}
