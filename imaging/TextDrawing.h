#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace imaging {

// Draws text with its line box's top-left corner at the top-left of layout. An empty layout (width
// and height 0) is one line, neither wrapped nor clipped; a real box wraps the text within its
// width, at word boundaries where it can, and clips what falls below it.
void drawString(QPainter& painter, const QFont& font, const QString& text, const QRectF& layout);

} // namespace imaging
