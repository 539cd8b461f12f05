#pragma once

#include "core/page/Pages.h"
#include "core/page/Stage.h"

#include <QRect>
#include <QRectF>
#include <QSize>

#include <array>
#include <optional>

// The boxes the backgrounds draw for the texts, in picture pixels. The artwork generator draws
// them from here and the fit check measures the texts against them, so the two never drift apart.
namespace design {

// The product name stands on a rule that runs under it.
inline constexpr QRectF kNameRule(1143, 189, 650, 3);

// Six framed rows for the configuration, top to bottom: CPU, display, graphics, disk, memory,
// operating system. Each has the label's own cell at its left.
inline constexpr std::array<qreal, 6> kValueRowTops{199, 282, 365, 448, 531, 614};
inline constexpr qreal kValueRowLeft = 1143;
inline constexpr qreal kValueRowWidth = 650;
inline constexpr qreal kValueRowHeight = 52;
inline constexpr qreal kValueRowRadius = 10;
inline constexpr qreal kLabelCellInset = 6;
inline constexpr qreal kLabelCellWidth = 136;
inline constexpr qreal kLabelCellHeight = 40;

inline constexpr QRectF valueRow(std::size_t row)
{
    return {kValueRowLeft, kValueRowTops[row], kValueRowWidth, kValueRowHeight};
}

// The price band, and on the desktop backgrounds the currency mark in it.
inline constexpr QRectF kPriceBand(1090, 708, 703, 84);
inline constexpr qreal kPriceBandRadius = 14;
inline constexpr QRectF kCurrencyMark(1476, 734, 90, 32);

// What a price card adds round the band, on both pages: the promotion's wording over the band, the
// crossed-out price at the band's right, and under the band its items (the amounts, the terms, the
// promotion's end, the instalments, the gift), from a first row a little apart from the band so that
// they do not crowd it.
inline constexpr QRectF kPromotionWording(1090, 668, 703, 38);
inline constexpr qreal kStruckPriceLeft = 1590;
inline constexpr qreal kCardItemsTop = 802;

// The QR code's light tile, and its caption's line under it: on the desktop backgrounds between the
// machine and the column, low where the picture leaves room; on the notebook ones above the laptop,
// left of the product name.
inline constexpr QRectF kDesktopQrTile(830, 812, 190, 190);
inline constexpr QRectF kNotebookQrTile(860, 50, 190, 190);
inline constexpr qreal kQrCaptionGap = 6;
inline constexpr qreal kQrCaptionHeight = 30;

// The notebook backgrounds' three cards for the model's selling points: each a little larger than
// the box its text is laid out in.
inline constexpr std::array<qreal, 3> kFeatureTextLefts{30, 470, 910};
inline constexpr qreal kFeatureCardMargin = 14;
inline constexpr qreal kFeatureCardTop = 866;
inline constexpr qreal kFeatureCardWidth = 428;
inline constexpr qreal kFeatureCardHeight = 322;

inline constexpr QRectF featureCard(std::size_t card)
{
    return {kFeatureTextLefts[card] - kFeatureCardMargin, kFeatureCardTop, kFeatureCardWidth,
            kFeatureCardHeight};
}

// The sides each part of the layout is held against on a wallpaper of another shape: the column of
// the name, the configuration and the price to the right, the selling-point cards to the bottom.
inline constexpr Anchor kColumnAnchor{Side::End, Side::Middle};
inline constexpr Anchor kCardsAnchor{Side::Start, Side::End};

// The brand's stamp, low at the right: its logo, and the service promise's line under it. It is held
// to the bottom right corner, so that on a wallpaper taller than the design it stands lower than the
// column.
inline constexpr Anchor kStampAnchor{Side::End, Side::End};
inline constexpr qreal kDesktopStampTop = 900;
inline constexpr qreal kNotebookStampTop = 1050;

inline constexpr QRectF stampLogo(qreal top)
{
    return {1480, top, 240, 54};
}

inline constexpr QRectF stampPromise(qreal top)
{
    return {1380, top + 64, 440, 32};
}

// The air a price card's items keep under the stamp's promise.
inline constexpr qreal kUnderStampGap = 6;

// The QR code and its caption stand with the column; stacked, with the picture, in the room it
// leaves them: on the desktop low beside the tagline, on the notebook high beside the brand.
inline constexpr Anchor kQrAnchor{Side::End, Side::Middle, true};

// What a portrait wallpaper stacks, each part with its air. The desktop's picture: the brand, the
// machine with its shadow, the tagline and the QR code beside it; the notebook's: the brand, the QR
// code, the laptop and the three selling-point cards. The column: from the price band's left to
// the stamp's promise at the right, from the product name to the foot of the price card's last
// room.
inline constexpr StackedParts kDesktopStacked{QRect(0, 30, 1110, 1020), QRect(1050, 110, 810, 970)};
inline constexpr StackedParts kNotebookStacked{QRect(0, 20, 1350, 1180), QRect(1050, 110, 810, 1090)};

// The stacked parts of the page whose design is that size.
inline std::optional<StackedParts> stackedParts(QSize design)
{
    for (const PageEntry& entry : kPages) {
        if (entry.designSize == design) {
            return entry.page == Page::Desktop ? kDesktopStacked : kNotebookStacked;
        }
    }
    return std::nullopt;
}

} // namespace design
