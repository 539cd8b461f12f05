#include "core/page/Stage.h"

#include "core/page/TextBoxes.h"

#include <algorithm>

namespace {

// A part's share of the room before it, in halves.
qint64 halves(Side side)
{
    switch (side) {
    case Side::Start:
        return 0;
    case Side::Middle:
        return 1;
    case Side::End:
        return 2;
    }
    return 0;
}

// The room left over on one axis, as the exact fraction numerator / denominator.
struct Room {
    qint64 numerator;
    qint64 denominator;

    // The whole pixels before a part that takes its share: floored from the fraction itself.
    qint64 before(Side side) const
    {
        const qint64 top = numerator * halves(side);
        const qint64 bottom = 2 * denominator;
        // Rounded down, not toward zero, should a design larger than an empty one leave less than none.
        return top / bottom - (top % bottom < 0 ? 1 : 0);
    }
};

// Rounded down, not toward zero, and up; bottom is positive.
qint64 floorDivision(qint64 top, qint64 bottom)
{
    return top / bottom - (top % bottom < 0 ? 1 : 0);
}

qint64 ceilDivision(qint64 top, qint64 bottom)
{
    return -floorDivision(-top, bottom);
}

// The whole-pixel move that centres a span of the design, from start for length, scaled by
// numerator / denominator, in the wallpaper's span from areaStart for areaLength: never past either
// end where the room is a pixel or more, and past them by less than a pixel where it is less.
qint64 centredInto(qint64 start, qint64 length, qint64 numerator, qint64 denominator, qint64 areaStart,
                   qint64 areaLength)
{
    // The moves that keep the span inside, as fractions over denominator.
    const qint64 lowest = areaStart * denominator - numerator * start;
    const qint64 highest = (areaStart + areaLength) * denominator - numerator * (start + length);
    const qint64 wanted = floorDivision(lowest + highest, 2 * denominator);
    const qint64 first = ceilDivision(lowest, denominator);
    const qint64 last = floorDivision(highest, denominator);
    return first <= last ? std::clamp(wanted, first, last) : wanted;
}

} // namespace

Stage::Stage(QSize design, QSize wallpaper)
    : m_design(design)
    , m_wallpaper(wallpaper)
    , m_scale(design.isEmpty() ? 1.0
                               : std::min(qreal(wallpaper.width()) / design.width(),
                                          qreal(wallpaper.height()) / design.height()))
{
    const qint64 W = wallpaper.width();
    const qint64 H = wallpaper.height();
    const std::optional<StackedParts> stacked = design::stackedParts(design);
    if (!stacked || H <= W || W < 1 || stacked->picture.isEmpty() || stacked->column.isEmpty()) {
        return;
    }
    // Each part as wide as the wallpaper; where the two are then taller than it, both are scaled
    // down by the same factor until they fit. The scales are kept as exact fractions of whole
    // numbers, so that the same shape at another size is the same layout scaled: the live
    // preview's small picture shows what is written. A part's air may lose the fraction of a pixel
    // its move to whole pixels takes, never what it holds.
    const QRect picture = stacked->picture;
    const QRect column = stacked->column;
    const qint64 pw = picture.width();
    const qint64 ph = picture.height();
    const qint64 cw = column.width();
    const qint64 ch = column.height();
    Stacked above{picture, W, pw, {}};
    Stacked below{column, W, cw, {}};
    const qint64 mixed = ph * cw + ch * pw;
    if (W * mixed > H * pw * cw) {
        above.numerator = H * cw;
        below.numerator = H * pw;
        above.denominator = mixed;
        below.denominator = mixed;
    }
    // The line between the bands halves what room is left: at (a + H - b) / 2, where a and b are
    // the two parts' scaled heights.
    const qint64 top = above.numerator * ph * below.denominator + H * above.denominator * below.denominator -
                       below.numerator * ch * above.denominator;
    const qint64 line = floorDivision(top, 2 * above.denominator * below.denominator);
    above.area = QRect(0, 0, int(W), int(line));
    below.area = QRect(0, int(line), int(W), int(H - line));
    m_scale = std::min(qreal(above.numerator) / qreal(above.denominator),
                       qreal(below.numerator) / qreal(below.denominator));
    m_stacked = std::pair{above, below};
}

qreal Stage::scale() const
{
    return m_scale;
}

qreal Stage::scale(Anchor anchor) const
{
    if (!m_stacked) {
        return m_scale;
    }
    const Stacked& part = stackedFor(anchor);
    return qreal(part.numerator) / qreal(part.denominator);
}

const Stage::Stacked& Stage::stackedFor(Anchor anchor) const
{
    return anchor.horizontal == Side::End && !anchor.stackedInPicture ? m_stacked->second : m_stacked->first;
}

QRect Stage::area(Anchor anchor) const
{
    return m_stacked ? stackedFor(anchor).area : QRect(QPoint(0, 0), m_wallpaper);
}

QTransform Stage::placing(Anchor anchor) const
{
    if (m_stacked) {
        const Stacked& part = stackedFor(anchor);
        const QRect& area = part.area;
        const qint64 x = centredInto(part.part.left(), part.part.width(), part.numerator, part.denominator,
                                     area.left(), area.width());
        const qint64 y = centredInto(part.part.top(), part.part.height(), part.numerator, part.denominator,
                                     area.top(), area.height());
        const qreal scale = qreal(part.numerator) / qreal(part.denominator);
        return QTransform(scale, 0, 0, scale, qreal(x), qreal(y));
    }
    // The room is counted in whole numbers, not as wallpaper - design * scale: that product is
    // rounded once or, where the compiler fuses it with the subtraction, not at all, and a room of
    // nothing came out a hair below zero, flooring the whole design a pixel up. The axis that sets
    // the scale has no room; the other has W·h - w·H over h (or H·w - h·W over w), which a
    // division of whole numbers floors exactly.
    const qint64 w = m_design.width();
    const qint64 h = m_design.height();
    const qint64 W = m_wallpaper.width();
    const qint64 H = m_wallpaper.height();
    Room roomX{W - w, 1};
    Room roomY{H - h, 1};
    if (!m_design.isEmpty()) {
        if (W * h <= H * w) {
            roomX = {0, 1};
            roomY = {H * w - h * W, w};
        } else {
            roomX = {W * h - w * H, h};
            roomY = {0, 1};
        }
    }
    const qreal x = qreal(roomX.before(anchor.horizontal));
    const qreal y = qreal(roomY.before(anchor.vertical));
    return QTransform(m_scale, 0, 0, m_scale, x, y);
}
