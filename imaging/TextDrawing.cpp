#include "imaging/TextDrawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace imaging {

namespace {

// The design face's ascent and descent: 2167 and 536 of 2048 units per em, with no line gap.
constexpr qreal kDesignAscent = 2167.0 / 2048.0;
constexpr qreal kDesignDescent = 536.0 / 2048.0;

qreal pixelSize(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontMetricsF(font).height();
}

} // namespace

qreal lineAscent(const QFont& font)
{
    return pixelSize(font) * kDesignAscent;
}

qreal lineSpacing(const QFont& font)
{
    return pixelSize(font) * (kDesignAscent + kDesignDescent);
}

void drawString(QPainter& painter, const QFont& font, const QString& text, const QRectF& layout)
{
    if (text.isEmpty()) {
        return;
    }
    if (layout.width() <= 0 && layout.height() <= 0) {
        painter.setFont(font);
        painter.drawText(QPointF(layout.x(), layout.y() + lineAscent(font)), text);
        return;
    }
    QTextLayout lines(text, font, painter.device());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    lines.setTextOption(option);
    lines.setCacheEnabled(true);
    lines.beginLayout();
    // Lines follow each other at the design face's spacing, whichever face draws them, so that as
    // many fit in a box as were designed to.
    const qreal spacing = lineSpacing(font);
    qreal y = 0;
    for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
        line.setLineWidth(layout.width());
        line.setPosition(QPointF(0, y));
        y += spacing;
        if (y >= layout.height()) {
            break; // the rest would be clipped away
        }
    }
    lines.endLayout();
    painter.save();
    painter.setClipRect(layout, Qt::IntersectClip);
    // The first baseline where a single line's would be.
    lines.draw(&painter, layout.topLeft() + QPointF(0, lineAscent(font) - QFontMetricsF(font).ascent()));
    painter.restore();
}

} // namespace imaging
