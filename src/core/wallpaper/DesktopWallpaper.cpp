/*
 * Composes the desktop page's wallpaper: the product name is built from series and model, the
 * shared texts are laid out with the desktop's price line, QR tile and card rooms, and they are
 * drawn on the theme's background. At the design size the texts are drawn untransformed on the
 * loaded background. At another size the background is made at that size and each text group is
 * drawn where the stage places its anchor. desktopTexts is the one source of layout, so the flat
 * list, the anchored groups and the drawing all place texts alike.
 */
#include "core/wallpaper/DesktopWallpaper.h"

#include "core/artwork/Backgrounds.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/imaging/ShopPicture.h"
#include "core/page/FormLabels.h"
#include "core/page/Pages.h"
#include "core/page/RecordText.h"
#include "core/page/Stage.h"
#include "core/page/TextBoxes.h"

#include <QPainter>

#include <limits>

QString BuildProductName(const QString& series, const QString& model)
{
    // cutToUnits is applied to each part and again to the joined name.
    const QString joined = cutToUnits(cutToUnits(series) + QLatin1Char(' ') + cutToUnits(model));
    // The priority is by character, not by position: a hyphen anywhere wins over an earlier "(".
    for (const QChar cut : {QLatin1Char('-'), QLatin1Char('+'), QLatin1Char('(')}) {
        if (const qsizetype at = joined.indexOf(cut); at >= 0) {
            // For example "Series X-14 (A)" has its hyphen at 8 and gives "Series X".
            return joined.left(at);
        }
    }
    return joined;
}

namespace {

SharedTexts desktopTexts(const DesktopWallpaperInfo& info)
{
    // The card's items run under the band across the column, then beside the brand's stamp, then
    // under it, standing with the stamp wherever a taller wallpaper sets it.
    const QRectF logo = design::stampLogo(design::kDesktopStampTop);
    const QRectF promise = design::stampPromise(design::kDesktopStampTop);
    const qreal left = design::kPriceBand.left();
    const qreal width = design::kPriceBand.width();
    // The room under the stamp starts kUnderStampGap below the promise and runs to the page's
    // foot.
    const qreal under = promise.bottom() + design::kUnderStampGap;
    const qreal bottom = pageEntry(Page::Desktop).designSize.height();
    // The true is currencyMark, so the price stops at the printed mark. Rooms fill in order:
    // across the column down to the logo, beside the logo left of the promise, then under the
    // stamp. Only the last is underStamp, so its items move with the stamp's anchor.
    return sharedPlacedTexts(
        info, {QStringLiteral("系列和型号"),
               kCpuLabel.toString(),
               kPriceLabel.toString(),
               QStringLiteral("价格"),
               1150,
               desktopPriceText(info.price),
               true,
               design::kDesktopQrTile,
               {{QRectF(left, design::kCardItemsTop, width, logo.top() - design::kCardItemsTop)},
                {QRectF(left, logo.top(), promise.left() - left, promise.bottom() - logo.top())},
                {QRectF(left, under, width, bottom - under), true}}});
}

} // namespace

QList<PlacedText> desktopPlacedTexts(const DesktopWallpaperInfo& info)
{
    return desktopTexts(info).all();
}

QList<AnchoredTexts> desktopTextGroups(const DesktopWallpaperInfo& info)
{
    const SharedTexts texts = desktopTexts(info);
    // The column group is always present; the QR and stamp groups are added only when they hold
    // texts.
    QList<AnchoredTexts> groups{{design::kColumnAnchor, texts.column}};
    if (!texts.qr.isEmpty()) {
        groups << AnchoredTexts{design::kQrAnchor, texts.qr};
    }
    if (!texts.underStamp.isEmpty()) {
        groups << AnchoredTexts{design::kStampAnchor, texts.underStamp};
    }
    return groups;
}

void DrawDesktopText(const DesktopWallpaperInfo& info, QImage& dc, bool darkText)
{
    QPainter painter(&dc);
    if (painter.isActive()) {
        painter.setPen(textColour(darkText));
        // No transform is set: texts stand at their design coordinates.
        drawPlacedTexts(painter, desktopPlacedTexts(info), info.shrinkToFit);
        drawQrCode(painter, info, design::kDesktopQrTile);
    }
}

QImage composeDesktopWallpaper(const DesktopWallpaperInfo& info, const BackgroundLoader& loader)
{
    const std::optional<DesktopTheme> theme = DesktopThemeTable(info.themeIndex);
    if (!theme) {
        return {};
    }
    // A null background leaves dc null, and it is returned without text.
    QImage dc = compositionSurface(loader ? loader(theme->backgroundKey)
                                          : imaging::LoadDesktopImage(theme->backgroundKey));
    if (!dc.isNull()) {
        DrawDesktopText(info, dc, theme->darkText);
    }
    return dc;
}

QImage composeDesktopWallpaperAt(const DesktopWallpaperInfo& info, QSize size, const BackgroundLoader& loader)
{
    const QSize design = pageEntry(Page::Desktop).designSize;
    // An empty size or the design size takes the untransformed path.
    if (size.isEmpty() || size == design) {
        return composeDesktopWallpaper(info, loader);
    }
    const std::optional<DesktopTheme> theme = DesktopThemeTable(info.themeIndex);
    if (!theme) {
        return {};
    }
    // A loader's picture is cut to cover size; without a loader the theme's background is drawn at
    // size.
    QImage dc = loader ? compositionSurface(imaging::coverPicture(loader(theme->backgroundKey), size))
                       : artwork::drawDesktopBackground(static_cast<std::size_t>(info.themeIndex), size);
    if (dc.isNull()) {
        return dc;
    }
    QPainter painter(&dc);
    if (painter.isActive()) {
        painter.setPen(textColour(theme->darkText));
        const Stage stage(design, size);
        drawAnchoredTexts(painter, desktopTextGroups(info), info.shrinkToFit, stage);
        // The tile is drawn under the QR anchor's placing, the same transform its caption's group
        // was drawn with.
        painter.setTransform(stage.placing(design::kQrAnchor));
        drawQrCode(painter, info, design::kDesktopQrTile);
    }
    return dc;
}
