#pragma once

#include <QSize>
#include <QTransform>

// Where the design's parts stand on a wallpaper of another size. The design is scaled as a whole by
// the largest factor that keeps it inside the wallpaper, never stretched; the room left over goes
// to the sides the design puts each part against: the configuration column and the price to the
// right, the selling-point cards to the bottom, the brand and the machine to the left.
enum class Side { Start, Middle, End };

struct Anchor {
    Side horizontal = Side::Start;
    Side vertical = Side::Start;
};

class Stage {
public:
    Stage(QSize design, QSize wallpaper);

    QSize design() const { return m_design; }
    QSize wallpaper() const { return m_wallpaper; }
    qreal scale() const { return m_scale; }
    bool isDesignSize() const { return m_design == m_wallpaper; }

    // The transform that takes a part of the design, held against anchor's sides, to its place in
    // the wallpaper: scaled, then moved by whole pixels so that its edges stay as sharp as drawn.
    QTransform placing(Anchor anchor) const;

private:
    QSize m_design;
    QSize m_wallpaper;
    qreal m_scale;
};
