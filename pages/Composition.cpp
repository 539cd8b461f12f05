/*
 * Turns a loaded background into the RGB32 surface the wallpaper renderers draw on, and draws the
 * product name, the price line and the configuration column onto such a surface. A renderer makes
 * the surface here first, then paints on it with one QPainter.
 */
#include "pages/Composition.h"

#include <QPainter>

QImage compositionSurface(const QImage& background)
{
    // Without alpha there is nothing to flatten, so a plain format conversion keeps the same
    // pixels.
    if (!background.hasAlphaChannel()) {
        return background.convertToFormat(QImage::Format_RGB32);
    }
    QImage surface(background.size(), QImage::Format_RGB32);
    // A failed allocation, such as for a very large size, leaves a null image; it is returned as
    // is, so the caller's isNull check ends the render.
    if (surface.isNull()) {
        return surface;
    }
    // The black fill comes first, so drawing in the default SourceOver mode leaves black where the
    // background is transparent and blends half-transparent pixels toward black.
    surface.fill(Qt::black);
    QPainter painter(&surface);
    painter.drawImage(0, 0, background);
    return surface;
}

void drawSharedTexts(QPainter& painter, const WallpaperTexts& info, bool darkText, const QString& caption,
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
