#pragma once

#include "imaging/EmbeddedImages.h"
#include "imaging/TextDrawing.h"

#include <QImage>
#include <QPainter>
#include <QStringView>

#include <functional>

// A row of a page's theme table.
struct WallpaperTheme {
    QStringView name;
    QStringView backgroundKey;
    bool darkText; // black texts, else white
};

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
};

// Loads a background by key; production reads the embedded images of the page.
using BackgroundLoader = std::function<QImage(QStringView key)>;

// The background as the surface a wallpaper is composed on: opaque, with transparent parts of the
// picture lying on black.
QImage compositionSurface(const QImage& background);

// The texts both layouts share, in one colour: the product name, the price caption at captionX and
// the price, and the configuration column at x 1330, 83 pixels apart, in the order CPU, display,
// graphics, disk, memory, operating system. Every line is drawn from its top-left corner.
void drawSharedTexts(QPainter& painter, const WallpaperTexts& info, bool darkText, const QString& caption,
                     qreal captionX, const QString& priceText);
