#include "pages/Composition.h"

#include <QPainter>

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
