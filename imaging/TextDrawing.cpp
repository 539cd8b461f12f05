#include "imaging/TextDrawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace imaging {

qreal lineAscent(const QFont& font)
{
    // 2167 of 2048 units per em.
    constexpr qreal kDesignAscent = 2167.0 / 2048.0;
    const qreal pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontMetricsF(font).height();
    return pixels * kDesignAscent;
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
    qreal y = 0;
    for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
        line.setLineWidth(layout.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (y >= layout.height()) {
            break; // the rest would be clipped away
        }
    }
    lines.endLayout();
    painter.save();
    painter.setClipRect(layout, Qt::IntersectClip);
    // The first baseline where a single line's would be; the others follow at the face's spacing.
    lines.draw(&painter, layout.topLeft() + QPointF(0, lineAscent(font) - QFontMetricsF(font).ascent()));
    painter.restore();
}

} // namespace imaging
