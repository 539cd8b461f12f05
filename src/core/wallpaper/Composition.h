#pragma once

#include "core/catalog/Themes.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/page/Stage.h"
#include "core/pricecard/PriceCard.h"
#include "core/text/TextDrawing.h"
#include "core/text/TextFit.h"

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QStringView>

#include <functional>

// The texts both pages' records hold and both layouts place alike. Each holds at most
// kRecordTextLimit UTF-16 units.
struct WallpaperTexts {
    QString productName;
    QString cpu;
    QString memory;
    QString disk;
    QString graphics;
    QString os;
    QString display;
    // Each text that runs out of its box drawn smaller, down to kSmallestFit of its size.
    bool shrinkToFit = false;
    // What the price card shows beyond the price, at the moment the wallpaper is made; empty for a
    // wallpaper without one.
    pricecard::PriceCard card;
    // The form's texts that cannot be drawn as typed, with their labels ("处理器：含有看不见的控制
    // 字符 U+202E，请删除后重新输入"): nothing is made while there is one. What was taken out of
    // them unseen ("内存：去掉了看不见的字符 U+200B").
    QStringList textProblems;
    QStringList textNotes;
};

// Loads a background by key; production reads the embedded images of the page.
using BackgroundLoader = std::function<QImage(QStringView key)>;

// The background as the surface a wallpaper is composed on: opaque, with transparent parts of the
// picture lying on black.
QImage compositionSurface(const QImage& background);

// A room the price card's items under the band may run in. One under the brand's stamp stands
// with the stamp (design::kStampAnchor), which a wallpaper taller than the design sets lower than
// the column: its items stay clear of the stamp at every size.
struct CardRoom {
    QRectF rect;
    bool underStamp = false;
};

// The texts both layouts share, by the part of the picture they stand with.
struct SharedTexts {
    QList<PlacedText> column;     // with the configuration column (design::kColumnAnchor)
    QList<PlacedText> qr;         // the QR code's caption, with its tile (design::kQrAnchor)
    QList<PlacedText> underStamp; // the price card's items under the brand's stamp

    QList<PlacedText> all() const { return column + qr + underStamp; }
};

// What differs between the pages in the texts both layouts share: the form's words for the
// product name, the CPU and the price, and the price line.
struct SharedTextPage {
    QString nameField;
    QString cpuField;
    QString priceField;
    QString caption;
    qreal captionX = 0;
    QString priceText;
    bool currencyMark = false; // the background prints "RMB" after the price
    QRectF qrTile;             // where the price card's QR code stands
    // Where the price card's items under the band may run, in the order they fill: clear of the
    // brand's stamp and the selling-point cards.
    QList<CardRoom> cardRooms;
};

// The texts both layouts share: the product name, the price caption at captionX and the price, and
// the configuration column at x 1330, 83 pixels apart, in the order CPU, display, graphics, disk,
// memory, operating system, with the price card's texts. Every line is drawn from its top-left
// corner.
SharedTexts sharedPlacedTexts(const WallpaperTexts& info, const SharedTextPage& page);

// Draws the price card's QR code on its light tile, when info has one, where the painter's
// transform puts tile.
void drawQrCode(QPainter& painter, const WallpaperTexts& info, const QRectF& tile);

// The colour of a theme's texts.
QColor textColour(bool darkText);

// Texts that stand together against the same sides of a wallpaper of another shape.
struct AnchoredTexts {
    Anchor anchor;
    QList<PlacedText> texts;
};

// Draws each group where the stage places it, every text fitted as at the design size.
void drawAnchoredTexts(QPainter& painter, const QList<AnchoredTexts>& groups, bool shrink,
                       const Stage& stage);

// What does not fit, in the same words at every size (measured at the design size), each outline
// where its group stands on the stage's wallpaper.
QList<TextOverflow> anchoredOverflows(const QList<AnchoredTexts>& groups, bool shrink, const Stage& stage);
