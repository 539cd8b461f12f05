#include "core/page/Stage.h"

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

} // namespace

Stage::Stage(QSize design, QSize wallpaper)
    : m_design(design)
    , m_wallpaper(wallpaper)
    , m_scale(design.isEmpty() ? 1.0
                               : std::min(qreal(wallpaper.width()) / design.width(),
                                          qreal(wallpaper.height()) / design.height()))
{}

QTransform Stage::placing(Anchor anchor) const
{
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
