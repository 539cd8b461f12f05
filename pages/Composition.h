#pragma once

#include "imaging/EmbeddedImages.h"
#include "imaging/TextDrawing.h"

#include <QImage>
#include <QPainter>
#include <QStringView>

#include <functional>

// Loads a background by key; production reads the embedded images of the page.
using BackgroundLoader = std::function<QImage(QStringView key)>;

// The background as the surface a wallpaper is composed on: opaque, with transparent parts of the
// picture lying on black.
QImage compositionSurface(const QImage& background);

// The texts both layouts share, in one colour: the product name, the price caption at captionX and
// the price, and the configuration column at x 1330, 83 pixels apart, in the order CPU, display,
// graphics, disk, memory, operating system. Every line is drawn from its top-left corner.
template <class Info>
void drawSharedTexts(QPainter& painter, const Info& info, bool darkText, const QString& caption,
                     qreal captionX, const QString& priceText)
{
    using imaging::drawString;
    painter.setPen(darkText ? QColor(0, 0, 0) : QColor(255, 255, 255));
    const QFont nameFont = imaging::CreateTextFont(30, imaging::FontStyleBold);
    const QFont priceFont = imaging::CreateTextFont(40, imaging::FontStyleBold);
    const QFont valueFont = imaging::CreateTextFont(30, imaging::FontStyleRegular);
    drawString(painter, nameFont, info.productName, QRectF(1140, 145, 0, 0));
    drawString(painter, priceFont, caption, QRectF(captionX, 725, 0, 0));
    drawString(painter, priceFont, priceText, QRectF(1270, 725, 0, 0));
    drawString(painter, valueFont, info.cpu, QRectF(1330, 205, 0, 0));
    drawString(painter, valueFont, info.display, QRectF(1330, 288, 0, 0));
    drawString(painter, valueFont, info.graphics, QRectF(1330, 371, 0, 0));
    drawString(painter, valueFont, info.disk, QRectF(1330, 454, 0, 0));
    drawString(painter, valueFont, info.memory, QRectF(1330, 537, 0, 0));
    drawString(painter, valueFont, info.os, QRectF(1330, 620, 0, 0));
}
