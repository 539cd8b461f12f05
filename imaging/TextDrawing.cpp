#include "imaging/TextDrawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace imaging {

void drawString(QPainter& painter, const QFont& font, const QString& text, const QRectF& layout)
{
    if (text.isEmpty()) {
        return;
    }
    if (layout.width() <= 0 && layout.height() <= 0) {
        painter.setFont(font);
        painter.drawText(QPointF(layout.x(), layout.y() + QFontMetricsF(font).ascent()), text);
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
    lines.draw(&painter, layout.topLeft());
    painter.restore();
}

} // namespace imaging
