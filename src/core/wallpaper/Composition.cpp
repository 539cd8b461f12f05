#include "core/wallpaper/Composition.h"

#include "core/page/FormLabels.h"
#include "core/page/PageFields.h"
#include "core/page/TextBoxes.h"
#include "core/pricecard/QrCode.h"
#include "core/text/TextDrawing.h"
#include "core/text/TextFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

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

namespace {

// The record's text of a configuration field.
const QString& configurationText(const WallpaperTexts& info, FieldKey key)
{
    switch (key) {
    case FieldKey::Cpu:
        return info.cpu;
    case FieldKey::Memory:
        return info.memory;
    case FieldKey::Disk:
        return info.disk;
    case FieldKey::Graphics:
        return info.graphics;
    case FieldKey::Monitor:
        return info.display;
    case FieldKey::Os:
    default: // no other field has a value row
        return info.os;
    }
}

} // namespace

SharedTexts sharedPlacedTexts(const WallpaperTexts& info, const SharedTextPage& page)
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
    const pricecard::PriceCard& card = info.card;
    const qreal bandRight = band.right() - design::kPriceBandRadius;
    // A crossed-out price takes the band's right end; the price keeps to the left of it.
    const qreal priceRight = page.currencyMark            ? design::kCurrencyMark.left()
                             : card.struckPrice.isEmpty() ? bandRight
                                                          : design::kStruckPriceLeft - 16;
    const QRectF priceBox(1270, band.top(), priceRight - 1270, band.height());

    const auto line = [](qreal x, qreal y) {
        return QRectF(x, y, 0, 0);
    };
    constexpr qreal kPriceTop = 725;
    constexpr float kPriceSize = 40;
    SharedTexts shared;
    QList<PlacedText>& texts = shared.column;
    texts = {
        {page.nameField, info.productName, 30, FontStyleBold, line(1140, 145), nameBox, nameBox},
        {QString(), page.caption, kPriceSize, FontStyleBold, line(page.captionX, kPriceTop), band, band},
        {page.priceField, card.price.isEmpty() ? page.priceText : card.price, kPriceSize, FontStyleBold,
         line(1270, kPriceTop), priceBox, band, page.currencyMark},
    };
    // The configuration column: each field the pages give a value row, top to bottom.
    std::array<std::pair<QString, const QString*>, design::kValueRowTops.size()> values{};
    for (const PageField& field : kPageFields) {
        if (field.box == FieldBox::ValueRow) {
            values.at(static_cast<std::size_t>(field.boxRow)) = {
                field.key == FieldKey::Cpu ? page.cpuField : field.desktop.label.toString(),
                &configurationText(info, field.key)};
        }
    }
    for (std::size_t row = 0; row < values.size(); ++row) {
        const qreal top = design::kValueRowTops[row] + 6;
        texts << PlacedText{values[row].first, *values[row].second,  30, FontStyleRegular, line(1330, top),
                            valueBox(row),     design::valueRow(row)};
    }

    // The price card's texts: only what it has is placed, so a wallpaper without one is as before.
    // Over the band, in the gap between it and the last row's frame: the promotion's wording at the
    // left, the crossed-out price's basis at the right over that price. Each line's ideographs stand
    // in the middle of the gap, clear of both frames whatever the face.
    const QRectF over = design::kPromotionWording;
    const auto overTop = [&](float size, int style) {
        const QRect ink = lineInk(CreateTextFont(size, style), QStringLiteral("国"), QPointF(0, 0));
        return std::round(over.center().y() - (ink.top() + ink.height() / 2.0));
    };
    QRectF wordingBox = over;
    if (!card.struckBasis.isEmpty()) {
        const QRectF basisBox(design::kStruckPriceLeft - 150, over.top(),
                              bandRight - (design::kStruckPriceLeft - 150), over.height());
        const QFont font = CreateTextFont(24, FontStyleRegular);
        const qreal width = QFontMetricsF(font).horizontalAdvance(card.struckBasis);
        texts << PlacedText{
            kStruckBasisLabel.toString(),
            card.struckBasis,
            24,
            FontStyleRegular,
            line(std::max(basisBox.left(), basisBox.right() - width), overTop(24, FontStyleRegular)),
            basisBox,
            basisBox};
        wordingBox.setRight(basisBox.left() - 10);
    }
    if (!card.wording.isEmpty()) {
        texts << PlacedText{kPromotionWordingLabel.toString(),
                            card.wording,
                            28,
                            FontStyleBold,
                            line(wordingBox.left() + 10, overTop(28, FontStyleBold)),
                            wordingBox,
                            wordingBox};
    }
    if (!card.struckPrice.isEmpty()) {
        // Nearly as large as the price and on its baseline, so that the two are read together.
        constexpr float kStruckSize = 34;
        const qreal top = kPriceTop + lineAscent(CreateTextFont(kPriceSize, FontStyleBold)) -
                          lineAscent(CreateTextFont(kStruckSize, FontStyleRegular));
        const QRectF struckBox(design::kStruckPriceLeft, band.top(), bandRight - design::kStruckPriceLeft,
                               band.height());
        PlacedText struck{
            kOriginalPriceLabel.toString(),          card.struckPrice, kStruckSize, FontStyleRegular,
            line(struckBox.left(), std::round(top)), struckBox,        band};
        struck.struck = true;
        texts << struck;
    }
    // What changes the price is as large as the configuration's text (30); the items flow
    // through the page's rooms under the band, side by side where they fit, in reading order.
    struct Item {
        QStringView field;
        QString text;
        float size;
        int style;
    };
    const bool feeCharged = !card.instalmentTotal.isEmpty();
    QList<Item> items{{kSubsidyLabel, card.initialPrice, 30, FontStyleRegular},
                      {kMerchantDiscountLabel, card.merchantDiscount, 30, FontStyleRegular},
                      {kSubsidyLabel, card.subsidy, 30, FontStyleBold},
                      {kSubsidyRateLabel, card.subsidyTerms, 30, FontStyleRegular},
                      {kEnergyClassLabel, card.energyClass, 24, FontStyleRegular}};
    if (feeCharged) {
        items << Item{kInstalmentFeeLabel, card.instalments, 30, FontStyleBold}
              << Item{kInstalmentFeeLabel, card.instalmentTotal, 30, FontStyleBold};
    }
    items << Item{kPromotionEndLabel, card.endNote, 24, FontStyleRegular};
    if (!feeCharged) {
        items << Item{kInstalmentsLabel, card.instalments, 24, FontStyleBold};
    }
    items << Item{kGiftLabel, card.gift, 24, FontStyleBold};
    constexpr qreal kGap = 24;
    constexpr qreal kInset = 10;
    const auto roomAt = [&](qsizetype at) {
        return page.cardRooms.value(at).rect;
    };
    qsizetype room = 0;
    qreal rowTop = roomAt(0).top();
    qreal rowHeight = 0;
    qreal x = 0; // where the row's next item would start; 0: the row is empty
    for (const Item& item : items) {
        if (item.text.isEmpty()) {
            continue;
        }
        const qreal width = QFontMetricsF(CreateTextFont(item.size, item.style)).horizontalAdvance(item.text);
        const qreal height = item.size + 8;
        // Beside the row's last item, else on a new row of this room, else in the next room that
        // holds it; where none does it stands in the last, and the fit check says so.
        while (true) {
            const QRectF here = roomAt(room);
            // On a whole pixel, as the row's first: ink covers whole pixels from there.
            if (x > 0 && std::ceil(x + kGap) + width <= here.right() - kInset && height <= rowHeight) {
                x = std::ceil(x + kGap);
                break;
            }
            const qreal top = x > 0 ? rowTop + rowHeight : rowTop;
            if (top + height <= here.bottom() && here.left() + kInset + width <= here.right() - kInset) {
                rowTop = top;
                rowHeight = height;
                x = here.left() + kInset;
                break;
            }
            if (room + 1 >= page.cardRooms.size()) {
                rowTop = top;
                rowHeight = height;
                x = here.left() + kInset;
                break;
            }
            ++room;
            rowTop = roomAt(room).top();
            rowHeight = 0;
            x = 0;
        }
        // A row past its room's foot keeps only what the room has, so that the fit check says so.
        const QRectF here = roomAt(room);
        const QRectF box(x, rowTop, here.right() - x, std::min(rowHeight, here.bottom() - rowTop));
        // A smaller item beside a larger one stands in the middle of its line.
        const PlacedText placed{item.field.toString(),
                                item.text,
                                item.size,
                                item.style,
                                line(x, height < rowHeight ? rowTop + (rowHeight - height) / 2 : rowTop + 1),
                                box,
                                box};
        (page.cardRooms.value(room).underStamp ? shared.underStamp : texts) << placed;
        x += width;
    }
    if (!card.qrText.isEmpty()) {
        // Centred under the tile, as wide as the gap to the band allows.
        const QRectF tile = page.qrTile;
        const QRectF captionBox(tile.center().x() - 120, tile.bottom() + design::kQrCaptionGap, 240,
                                design::kQrCaptionHeight);
        const QFont font = CreateTextFont(22, FontStyleRegular);
        const qreal width = QFontMetricsF(font).horizontalAdvance(card.qrCaption);
        shared.qr << PlacedText{
            kQrCaptionLabel.toString(),
            card.qrCaption,
            22,
            FontStyleRegular,
            line(std::max(captionBox.left(), tile.center().x() - width / 2), captionBox.top() + 2),
            captionBox,
            captionBox};
    }
    return shared;
}

void drawQrCode(QPainter& painter, const WallpaperTexts& info, const QRectF& tile)
{
    if (info.card.qrText.isEmpty()) {
        return;
    }
    if (const std::optional<pricecard::QrSymbol> symbol = pricecard::encodeQr(info.card.qrText.toUtf8())) {
        pricecard::drawQrTile(painter, *symbol, tile);
    }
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
