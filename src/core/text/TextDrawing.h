#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
class QTransform;

namespace imaging {

// Distance from a line's top to its baseline: the ascent of "微软雅黑", the face the backgrounds were
// designed for, whichever face draws. Texts then sit in the backgrounds' boxes as designed.
qreal lineAscent(const QFont& font);

// Distance from one line's baseline to the next in a box: the design face's, whichever face draws.
qreal lineSpacing(const QFont& font);

// Qt draws a glyph taller than 64 device pixels as a filled outline, which it reads through its
// font face as the last glyph rasterised from that face left it: moved by that glyph's fraction of
// a pixel, unless the face was used at another transform since. So big text came out a little
// different after other text had been drawn in the same thread. This sets the faces text is shaped
// with back to no fraction, as a thread that draws nothing else has them; call it just before
// drawing text at font under transform. Text drawn from cached glyphs is left alone.
void settleOutlineFaces(const QFont& font, const QString& text, const QTransform& transform);
// The same for what painter draws next with its font.
void settleOutlineFaces(const QPainter& painter, const QString& text);

// Draws text with its line's top-left corner at the top-left of layout. An empty layout (width
// and height 0) is one line, neither wrapped nor clipped; a real box wraps the text within its
// width, at word boundaries where it can, at lineSpacing, and clips what falls below it.
void drawString(QPainter& painter, const QFont& font, const QString& text, const QRectF& layout);

// Where drawString puts ink for text as one line from topLeft: drawn the same way (font, shaping,
// rasterising) on a mask and measured there. Empty when nothing is inked.
QRect lineInk(const QFont& font, const QString& text, QPointF topLeft);

// How many lines drawString breaks text into in a box of this width, before any are clipped.
int wrappedLineCount(const QFont& font, const QString& text, qreal width);

// How many whole lines a box of this height shows.
int linesInHeight(const QFont& font, qreal height);

} // namespace imaging
