#include "core/wallpaper/Composition.h"

#include "core/text/TextFont.h"
#include "core/wallpaper/FormLabels.h"
#include "core/wallpaper/TextBoxes.h"

#include <QPainter>

#include <array>

QImage compositionSurface(const QImage& background)
{
    if (!background.hasAlphaChannel()) {
        return background.convertToFormat(QImage::Format_RGB32);
    }
    QImage surface(background.size(), QImage::Format_RGB32);
    if (surface.isNull()) {
        return surface;
    }
    surface.fill(Qt::black);
    QPainter painter(&surface);
    painter.drawImage(0, 0, background);
    return surface;
}

QColor textColour(bool darkText)
{
    return darkText ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

QList<PlacedText> sharedPlacedTexts(const WallpaperTexts& info, const SharedTextPage& page)
{
    using namespace imaging;
    // Where the name and the values may run: to the end of the rule under the name, and inside
    // each row's frame after its label cell, clear of the rounded corner.
    const QRectF nameBox(1140, 130, design::kNameRule.right() - 1140, design::kNameRule.top() - 130);
    const qreal valueLeft =
        design::kValueRowLeft + design::kLabelCellInset + design::kLabelCellWidth + design::kLabelCellInset;
    const qreal valueRight = design::kValueRowLeft + design::kValueRowWidth - design::kValueRowRadius;
    const auto valueBox = [&](std::size_t row) {
        const QRectF frame = design::valueRow(row);
        return QRectF(valueLeft, frame.top(), valueRight - valueLeft, frame.height());
    };
    const QRectF band = design::kPriceBand;
    const qreal priceRight =
        page.currencyMark ? design::kCurrencyMark.left() : band.right() - design::kPriceBandRadius;
    const QRectF priceBox(1270, band.top(), priceRight - 1270, band.height());

    const auto line = [](qreal x, qreal y) {
        return QRectF(x, y, 0, 0);
    };
    QList<PlacedText> texts{
        {page.nameField, info.productName, 30, FontStyleBold, line(1140, 145), nameBox, nameBox},
        {QString(), page.caption, 40, FontStyleBold, line(page.captionX, 725), band, band},
        {page.priceField, page.priceText, 40, FontStyleBold, line(1270, 725), priceBox, band,
         page.currencyMark},
    };
    const std::array<std::pair<QString, const QString*>, 6> values{{
        {page.cpuField, &info.cpu},
        {kDisplayLabel.toString(), &info.display},
        {kGraphicsLabel.toString(), &info.graphics},
        {kDiskLabel.toString(), &info.disk},
        {kMemoryLabel.toString(), &info.memory},
        {kOsLabel.toString(), &info.os},
    }};
    for (std::size_t row = 0; row < values.size(); ++row) {
        const qreal top = design::kValueRowTops[row] + 6;
        texts << PlacedText{values[row].first, *values[row].second,  30, FontStyleRegular, line(1330, top),
                            valueBox(row),     design::valueRow(row)};
    }
    return texts;
}

void drawAnchoredTexts(QPainter& painter, const QList<AnchoredTexts>& groups, bool shrink, const Stage& stage)
{
    for (const AnchoredTexts& group : groups) {
        painter.setTransform(stage.placing(group.anchor));
        drawPlacedTexts(painter, group.texts, shrink, stage.design());
    }
}

QList<TextOverflow> anchoredOverflows(const QList<AnchoredTexts>& groups, bool shrink, const Stage& stage)
{
    QList<TextOverflow> overflows;
    for (const AnchoredTexts& group : groups) {
        const QTransform placing = stage.placing(group.anchor);
        for (TextOverflow overflow : textOverflows(group.texts, shrink, stage.design())) {
            if (!stage.isDesignSize() && !overflow.outline.isNull()) {
                overflow.outline = placing.mapRect(QRectF(overflow.outline)).toAlignedRect();
            }
            overflows << overflow;
        }
    }
    return overflows;
}
