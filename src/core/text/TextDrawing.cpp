#include "core/text/TextDrawing.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace imaging {

namespace {

// The design face's ascent and descent: 2167 and 536 of 2048 units per em, with no line gap.
constexpr qreal kDesignAscent = 2167.0 / 2048.0;
constexpr qreal kDesignDescent = 536.0 / 2048.0;

qreal pixelSize(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontMetricsF(font).height();
}

// Qt's limit for drawing glyphs from its cache of pictures; bigger ones are filled outlines.
constexpr qreal kLargestCachedGlyph = 64;

} // namespace

void settleOutlineFaces(const QFont& font, const QString& text, const QTransform& transform)
{
    const qreal size = pixelSize(font);
    if (text.isEmpty() ||
        size * size * std::abs(transform.determinant()) <= kLargestCachedGlyph * kLargestCachedGlyph) {
        return;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // One run per face the text is shaped with, fallback faces included. A copy of a run's font at
    // another size is an engine of its own over the same face, with nothing loaded yet: its first
    // glyph is loaded with no fraction, which is what puts the face back.
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        if (glyphs.isEmpty()) {
            continue;
        }
        QRawFont face = run.rawFont();
        face.setPixelSize(face.pixelSize() + 1);
        face.advancesForGlyphIndexes(glyphs.mid(0, 1));
    }
}

void settleOutlineFaces(const QPainter& painter, const QString& text)
{
    settleOutlineFaces(painter.font(), text, painter.combinedTransform());
}

qreal lineAscent(const QFont& font)
{
    return pixelSize(font) * kDesignAscent;
}

qreal lineSpacing(const QFont& font)
{
    return pixelSize(font) * (kDesignAscent + kDesignDescent);
}

namespace {

QTextOption wrappingOption()
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The bounding box of the pixels that are not transparent.
QRect opaqueArea(const QImage& mask)
{
    int left = mask.width();
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < mask.height(); ++y) {
        const auto* const row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        int first = -1;
        int last = -1;
        for (int x = 0; x < mask.width(); ++x) {
            if (qAlpha(row[x]) != 0) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        if (first >= 0) {
            top = top < 0 ? y : top;
            bottom = y;
            left = std::min(left, first);
            right = std::max(right, last);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QRect lineInk(const QFont& font, const QString& text, QPointF topLeft)
{
    if (text.isEmpty()) {
        return {};
    }
    // Room all round for overhangs, and the same fraction of a pixel as the real position, so the
    // glyphs are rasterised exactly as they will be.
    const int pad = static_cast<int>(std::ceil(pixelSize(font))) + 2;
    const QPointF whole(std::floor(topLeft.x()), std::floor(topLeft.y()));
    const QPointF fraction = topLeft - whole;
    const QFontMetricsF metrics(font);
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 2 * pad;
    const int height = static_cast<int>(std::ceil(lineSpacing(font))) + 2 * pad;
    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull()) {
        return {};
    }
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setPen(Qt::black);
        drawString(painter, font, text, QRectF(QPointF(pad, pad) + fraction, QSizeF(0, 0)));
    }
    const QRect ink = opaqueArea(mask);
    return ink.isNull()
               ? ink
               : ink.translated(static_cast<int>(whole.x()) - pad, static_cast<int>(whole.y()) - pad);
}

int wrappedLineCount(const QFont& font, const QString& text, qreal width)
{
    if (text.isEmpty()) {
        return 0;
    }
    // Laid out for a picture, as drawString lays it out when drawing one.
    const QImage device(1, 1, QImage::Format_RGB32);
    QTextLayout lines(text, font, &device);
    lines.setTextOption(wrappingOption());
    lines.beginLayout();
    int count = 0;
    for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
        line.setLineWidth(width);
        ++count;
    }
    lines.endLayout();
    return count;
}

int linesInHeight(const QFont& font, qreal height)
{
    return static_cast<int>(std::floor(height / lineSpacing(font)));
}

void drawString(QPainter& painter, const QFont& font, const QString& text, const QRectF& layout)
{
    if (text.isEmpty()) {
        return;
    }
    if (layout.width() <= 0 && layout.height() <= 0) {
        painter.setFont(font);
        settleOutlineFaces(painter, text);
        painter.drawText(QPointF(layout.x(), layout.y() + lineAscent(font)), text);
        return;
    }
    QTextLayout lines(text, font, painter.device());
    lines.setTextOption(wrappingOption());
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
    settleOutlineFaces(font, text, painter.combinedTransform());
    // The first baseline where a single line's would be.
    lines.draw(&painter, layout.topLeft() + QPointF(0, lineAscent(font) - QFontMetricsF(font).ascent()));
    painter.restore();
}

} // namespace imaging
