#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>

// The Murello brand as drawn: its colours, its type and its mark, for the backgrounds, the logos
// and the icon alike.
namespace artwork {

inline const QColor kViolet(0x92, 0x1A, 0xFF);
inline const QColor kOrange(0xDA, 0x4E, 0x00);

// The brand's face at a pixel size, antialiased, with letter spacing in pixels.
QFont face(int pixels, bool bold, qreal spacing = 0);
QColor withAlpha(QColor colour, int alpha);
// Antialiased shapes, pictures and text.
void prepare(QPainter& painter);

// The mark: a rounded square in the brand's violet-to-orange, with an "M" of two peaks.
void drawMark(QPainter& painter, const QRectF& box);
// The mark and the word "Murello" side by side, filling box's height.
void drawLogo(QPainter& painter, const QRectF& box, const QColor& wordColour);

} // namespace artwork
