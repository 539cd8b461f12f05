#include "core/batch/TemplateSheet.h"

#include "core/catalog/ModelCatalog.h"
#include "core/sheet/Csv.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/FormLabels.h"
#include "core/wallpaper/NotebookCatalog.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <memory>

namespace batch {
namespace {

struct ExampleSheet {
    QStringList header;
    QStringList example;
};

// The price card's columns, after the page's own: each may stay empty.
QStringList priceCardColumns()
{
    return {kOriginalPriceLabel.toString(),
            kPromotionPriceLabel.toString(),
            kPromotionWordingLabel.toString(),
            kPromotionStartLabel.toString(),
            kPromotionEndLabel.toString(),
            kInstalmentsLabel.toString(),
            kQrLabel.toString(),
            kQrCaptionLabel.toString()};
}

ExampleSheet withPriceCard(ExampleSheet sheet)
{
    const QStringList columns = priceCardColumns();
    sheet.header += columns;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        sheet.example << QString();
    }
    return sheet;
}

ExampleSheet desktopSheet()
{
    return withPriceCard(
        {{kCategoryLabel.toString(), kSeriesLabel.toString(), kModelLabel.toString(), kCpuLabel.toString(),
          kMemoryLabel.toString(), kDiskLabel.toString(), kGraphicsLabel.toString(), kOsLabel.toString(),
          kNetworkCardLabel.toString(), kDisplayLabel.toString(), kPriceLabel.toString(),
          kThemeLabel.toString(), kFileNameLabel.toString()},
         {pageEntry(Page::Desktop).word.toString(), QStringLiteral("Murello 家悦"), QStringLiteral("M500"),
          QStringLiteral("英特尔 酷睿 i5-12400"), QStringLiteral("16GB DDR4"),
          QStringLiteral("512GB 固态硬盘"), QStringLiteral("RTX 4060 8GB 独立显卡"),
          QStringLiteral("Windows 11 家庭版"), QStringLiteral("千兆网卡"), QStringLiteral("23.8 英寸 IPS"),
          QStringLiteral("4999"), kDesktopThemeTable[0].name.toString(), QString()}});
}

// A model of the catalog in force, so that the example row can be made as it stands.
QString exampleModel()
{
    const std::shared_ptr<const catalog::Catalog> models = catalog::catalogInForce();
    return models->models.empty() ? QString()
                                  : models->models[std::min<std::size_t>(1, models->models.size() - 1)].name;
}

ExampleSheet notebookSheet()
{
    return withPriceCard(
        {{kCategoryLabel.toString(), kModelLabel.toString(), kProductNameLabel.toString(),
          kNotebookPriceLabel.toString(), kNotebookCpuLabel.toString(), kDisplayLabel.toString(),
          kGraphicsLabel.toString(), kDiskLabel.toString(), kMemoryLabel.toString(), kOsLabel.toString(),
          kThemeLabel.toString(), kFileNameLabel.toString()},
         {pageEntry(Page::Notebook).word.toString(), exampleModel(), QStringLiteral("Murello 轻风 14 Pro"),
          QStringLiteral("5299"), QStringLiteral("英特尔 酷睿 Ultra 5 125H"),
          QStringLiteral("14 英寸 2.8K 120Hz"), QStringLiteral("锐炬 Arc 集成显卡"),
          QStringLiteral("1TB 固态硬盘"), QStringLiteral("32GB LPDDR5X"), QStringLiteral("Windows 11 家庭版"),
          kNotebookThemeTable[0].name.toString(), QString()}});
}

// One sheet for both pages: each field once, under the desktop page's label where the pages differ
// (both labels are read on both pages).
QList<QStringList> bothPages()
{
    const ExampleSheet desktop = desktopSheet();
    const ExampleSheet notebook = notebookSheet();
    QStringList header = desktop.header;
    header.insert(header.indexOf(kModelLabel.toString()) + 1, kProductNameLabel.toString());
    const auto fill = [&](const ExampleSheet& sheet) {
        QStringList row;
        for (const QString& column : header) {
            qsizetype at = sheet.header.indexOf(column);
            if (at < 0 && column == kCpuLabel) {
                at = sheet.header.indexOf(kNotebookCpuLabel.toString());
            }
            if (at < 0 && column == kPriceLabel) {
                at = sheet.header.indexOf(kNotebookPriceLabel.toString());
            }
            row << (at < 0 ? QString() : sheet.example[at]);
        }
        return row;
    };
    return {header, fill(desktop), fill(notebook)};
}

} // namespace

QString templateSheet(std::optional<Page> page)
{
    QList<QStringList> rows;
    if (!page) {
        rows = bothPages();
    } else {
        const ExampleSheet sheet = *page == Page::Desktop ? desktopSheet() : notebookSheet();
        rows = {sheet.header, sheet.example};
    }
    QString text(QChar(0xFEFF));
    for (const QStringList& row : rows) {
        text += platform::csvLine(row) + QStringLiteral("\r\n");
    }
    return text;
}

} // namespace batch
