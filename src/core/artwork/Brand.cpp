/*
 * Shared brand drawing: a font helper, a colour helper and a painter setup, with the mark and the
 * logo built on them. drawLogo puts the mark as a square at its box's left and the word beside it.
 * Both drawing functions save and restore the painter, so the caller's pen, brush and font are
 * kept.
 */
#include "core/artwork/Brand.h"

#include "core/text/TextDrawing.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace artwork {
namespace {

const QString kFace = QStringLiteral("Noto Sans CJK SC");

} // namespace

QFont face(int pixels, bool bold, qreal spacing)
{
    QFont font(kFace);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

void prepare(QPainter& painter)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
}

void drawMark(QPainter& painter, const QRectF& box)
{
    painter.save();
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0.0, kViolet);
    fill.setColorAt(0.55, QColor(0xC8, 0x2E, 0xB4));
    fill.setColorAt(1.0, QColor(0xFF, 0x6A, 0x1A));
    QPainterPath square;
    // Corners round at 24% of the width, so a 100-pixel box gets a radius of 24.
    square.addRoundedRect(box, box.width() * 0.24, box.width() * 0.24);
    painter.fillPath(square, fill);
    // A soft sheen across the top.
    QLinearGradient sheen(box.topLeft(), QPointF(box.left(), box.center().y()));
    sheen.setColorAt(0, QColor(255, 255, 255, 70));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(square, sheen);

    // Every point of the M is an offset of the width, downward too, so the mark keeps its shape
    // only in a square box, as drawLogo gives it: uprights at 22% and 78% meet in a V whose bottom
    // lies at 58%.
    const qreal w = box.width();
    QPainterPath m;
    m.moveTo(box.left() + w * 0.22, box.top() + w * 0.74);
    m.lineTo(box.left() + w * 0.22, box.top() + w * 0.30);
    m.lineTo(box.left() + w * 0.50, box.top() + w * 0.58);
    m.lineTo(box.left() + w * 0.78, box.top() + w * 0.30);
    m.lineTo(box.left() + w * 0.78, box.top() + w * 0.74);
    painter.setPen(QPen(Qt::white, w * 0.105, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m);
    painter.restore();
}

// The mark and the word "Murello" side by side, filling box's height.
void drawLogo(QPainter& painter, const QRectF& box, const QColor& wordColour)
{
    const qreal h = box.height();
    drawMark(painter, QRectF(box.left(), box.top(), h, h));
    painter.save();
    QFont word = face(int(h * 0.62), true, -h * 0.01);
    painter.setFont(word);
    painter.setPen(wordColour);
    imaging::settleOutlineFaces(painter, QStringLiteral("Murello"));
    // The word starts 0.18 h past the mark's right edge: for h = 40 the mark covers 0 to 40 and
    // the text starts at 47.2.
    painter.drawText(QRectF(box.left() + h * 1.18, box.top(), box.width() - h * 1.18, h),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Murello"));
    painter.restore();
}

} // namespace artwork
