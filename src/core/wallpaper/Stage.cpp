/*
 * Fits a design of one size into a wallpaper of another with one uniform scale, and an anchor
 * decides where the leftover room goes.
 */
#include "core/wallpaper/Stage.h"

#include <algorithm>
#include <cmath>

namespace {

qreal share(Side side)
{
    switch (side) {
    case Side::Start:
        return 0;
    case Side::Middle:
        return 0.5;
    case Side::End:
        return 1;
    }
    return 0;
}

} // namespace

// The smaller of the two axis ratios, so the whole design fits; an empty design keeps scale 1
// rather than dividing by zero.
Stage::Stage(QSize design, QSize wallpaper)
    : m_design(design)
    , m_wallpaper(wallpaper)
    , m_scale(design.isEmpty() ? 1.0
                               : std::min(qreal(wallpaper.width()) / design.width(),
                                          qreal(wallpaper.height()) / design.height()))
{}

QTransform Stage::placing(Anchor anchor) const
{
    // The room left over on each axis, of which the part takes its share before it.
    const qreal roomX = m_wallpaper.width() - m_design.width() * m_scale;
    const qreal roomY = m_wallpaper.height() - m_design.height() * m_scale;
    // Example: 1920×1080 into 2560×1600 scales by 1.333 and leaves roomY = 160, so Middle puts the
    // part at y = 80; floor keeps offsets on whole pixels.
    const qreal x = std::floor(roomX * share(anchor.horizontal));
    const qreal y = std::floor(roomY * share(anchor.vertical));
    return QTransform(m_scale, 0, 0, m_scale, x, y);
}
