/*
 * Lays out and draws the notebook wallpaper's texts and composes it at the design size or another.
 * columnTexts places the name, configuration and price through sharedPlacedTexts, with three boxes
 * for the price card's items; cardTexts places the three selling points in their cards. Both lists
 * feed the flat list drawn at the design size and the anchored groups drawn at other sizes. The
 * feature lines come from lookUpNotebookModel, which composing calls before any drawing, so the
 * cards show the catalog's points or the row's own.
 */
#include "core/wallpaper/NotebookWallpaper.h"

#include "core/artwork/Backgrounds.h"
#include "core/catalog/ModelCatalog.h"
#include "core/catalog/NotebookCatalog.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/imaging/ShopPicture.h"
#include "core/page/FormLabels.h"
#include "core/page/Pages.h"
#include "core/page/Stage.h"
#include "core/page/TextBoxes.h"
#include "core/text/TextDrawing.h"
#include "core/text/TextFont.h"

#include <QPainter>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

// The name, the configuration and the price, in the column at the right, with the price card.
SharedTexts columnTexts(const NotebookWallpaperInfo& info)
{
    // The card's items: a row under the band, then down between the last selling-point card and
    // the brand's stamp, then under the stamp, standing with it wherever a taller wallpaper sets it.
    constexpr qreal kFirstRow = 38; // one row of items as large as the configuration's
    // The first box spans the price band; the two below it start at the right edge of the last
    // selling-point card and end at the band's right edge.
    const qreal left = design::kPriceBand.left();
    const qreal besideCards = design::featureCard(design::kFeatureTextLefts.size() - 1).right();
    const qreal right = design::kPriceBand.right();
    // The second box starts 6 px under the first row of 38, that is 44 below kCardItemsTop.
    const qreal under = design::kCardItemsTop + kFirstRow + 6;
    const qreal stampTop = design::stampLogo(design::kNotebookStampTop).top();
    const qreal underStamp =
        design::stampPromise(design::kNotebookStampTop).bottom() + design::kUnderStampGap;
    // The last box runs down to the bottom of the design page.
    const qreal bottom = pageEntry(Page::Notebook).designSize.height();
    return sharedPlacedTexts(
        info, {kProductNameLabel.toString(),
               kNotebookCpuLabel.toString(),
               kNotebookPriceLabel.toString(),
               QStringLiteral("推荐价格"),
               1100,
               notebookPriceText(info.price),
               false,
               design::kNotebookQrTile,
               {{QRectF(left, design::kCardItemsTop, right - left, under - design::kCardItemsTop)},
                {QRectF(besideCards, under, right - besideCards, stampTop - under)},
                {QRectF(besideCards, underStamp, right - besideCards, bottom - underStamp), true}}});
}

// The selling points side by side, each wrapped inside its own 400 x 300 box.
QList<PlacedText> cardTexts(const NotebookWallpaperInfo& info)
{
    QList<PlacedText> texts;
    const std::array lines{info.featureLine1, info.featureLine2, info.featureLine3};
    for (std::size_t card = 0; card < lines.size(); ++card) {
        // Each box shares the top 880 and the size 400 x 300; only its left edge changes, taken
        // from kFeatureTextLefts by the card's index.
        const QRectF box(design::kFeatureTextLefts[card], 880, 400, 300);
        // Labels run 卖点 1 to 卖点 3, the names the preview's overflow lines use.
        texts << PlacedText{QStringLiteral("卖点 %1").arg(card + 1),
                            lines[card],
                            30,
                            imaging::FontStyleRegular,
                            box,
                            box,
                            design::featureCard(card)};
    }
    return texts;
}

} // namespace

// The column comes first, then the cards.
QList<PlacedText> notebookPlacedTexts(const NotebookWallpaperInfo& info)
{
    return columnTexts(info).all() + cardTexts(info);
}

// The column and the cards always form groups; the QR caption and the items under the stamp do so
// only when they hold texts.
QList<AnchoredTexts> notebookTextGroups(const NotebookWallpaperInfo& info)
{
    const SharedTexts column = columnTexts(info);
    QList<AnchoredTexts> groups{{design::kColumnAnchor, column.column}};
    if (!column.qr.isEmpty()) {
        groups << AnchoredTexts{design::kQrAnchor, column.qr};
    }
    groups << AnchoredTexts{design::kCardsAnchor, cardTexts(info)};
    if (!column.underStamp.isEmpty()) {
        groups << AnchoredTexts{design::kStampAnchor, column.underStamp};
    }
    return groups;
}

// Only the cards are placed, so a blank record with just the three lines set is enough; they are
// measured at the design size without shrinking.
QStringList sellingPointOverflows(const std::array<QString, 3>& points)
{
    NotebookWallpaperInfo info;
    info.featureLine1 = points[0];
    info.featureLine2 = points[1];
    info.featureLine3 = points[2];
    QStringList lines;
    for (const TextOverflow& overflow :
         textOverflows(cardTexts(info), false, pageEntry(Page::Notebook).designSize)) {
        lines << overflow.line();
    }
    return lines;
}

void DrawNotebookText(const NotebookWallpaperInfo& info, QImage& dc, bool darkText)
{
    QPainter painter(&dc);
    // An image the painter cannot open is left untouched.
    if (painter.isActive()) {
        painter.setPen(textColour(darkText));
        drawPlacedTexts(painter, notebookPlacedTexts(info), info.shrinkToFit);
        drawQrCode(painter, info, design::kNotebookQrTile);
    }
}

// The catalog in force is taken once, and the shared pointer keeps it alive while model is read. A
// row of -1 or past the end returns false and leaves the feature lines as they were.
bool lookUpNotebookModel(NotebookWallpaperInfo& info)
{
    const std::shared_ptr<const catalog::Catalog> models = catalog::catalogInForce();
    if (info.modelIndex < 0 || std::size_t(info.modelIndex) >= models->models.size()) {
        return false;
    }
    const catalog::Model& model = models->models[std::size_t(info.modelIndex)];
    const auto point = [&](std::size_t at) {
        return info.ownPoints[at].isEmpty() ? model.points[at] : info.ownPoints[at];
    };
    info.featureLine1 = point(0);
    info.featureLine2 = point(1);
    info.featureLine3 = point(2);
    return true;
}

QImage composeNotebookWallpaper(NotebookWallpaperInfo& info, const BackgroundLoader& loader)
{
    // The model is looked up before the theme, so a bad model row fails before any background is
    // loaded.
    if (!lookUpNotebookModel(info)) {
        return {};
    }
    const NotebookTheme& theme = NotebookThemeTable(info.themeIndex);
    QImage dc = compositionSurface(loader ? loader(theme.backgroundKey)
                                          : imaging::LoadNotebookImage(theme.backgroundKey));
    if (!dc.isNull()) {
        DrawNotebookText(info, dc, theme.darkText);
    }
    return dc;
}

QImage composeNotebookWallpaperAt(NotebookWallpaperInfo& info, QSize size, const BackgroundLoader& loader)
{
    const QSize design = pageEntry(Page::Notebook).designSize;
    // An empty size stands for the design size.
    if (size.isEmpty() || size == design) {
        return composeNotebookWallpaper(info, loader);
    }
    if (!lookUpNotebookModel(info)) {
        return {};
    }
    const NotebookTheme& theme = NotebookThemeTable(info.themeIndex);
    // With a loader, its picture is cut to cover the size; without one, the theme's background is
    // drawn at it by the theme's index.
    QImage dc = loader ? compositionSurface(imaging::coverPicture(loader(theme.backgroundKey), size))
                       : artwork::drawNotebookBackground(static_cast<std::size_t>(info.themeIndex), size);
    if (dc.isNull()) {
        return dc;
    }
    QPainter painter(&dc);
    if (painter.isActive()) {
        painter.setPen(textColour(theme.darkText));
        const Stage stage(design, size);
        // Each group is placed against its own anchor; the QR code is then drawn under the QR
        // anchor's transform, so it moves with its caption.
        drawAnchoredTexts(painter, notebookTextGroups(info), info.shrinkToFit, stage);
        painter.setTransform(stage.placing(design::kQrAnchor));
        drawQrCode(painter, info, design::kNotebookQrTile);
    }
    return dc;
}
