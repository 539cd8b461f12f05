#pragma once

#include <QRect>
#include <QSize>
#include <QTransform>

#include <optional>
#include <utility>

// Where the design's parts stand on a wallpaper of another size. On a landscape wallpaper the
// design is scaled as a whole by the largest factor that keeps it inside the wallpaper, never
// stretched; the room left over goes to the sides the design puts each part against: the
// configuration column and the price to the right, the selling-point cards to the bottom, the brand
// and the machine to the left.
//
// A portrait wallpaper is too narrow for the parts side by side: it stacks them. The parts held
// against the left (the brand, the machine, the tagline, the selling points) stand above, the parts
// held against the right (the column with the price and the price card, the brand's stamp) below,
// each as large as the wallpaper's width allows, both smaller alike where together they would be
// taller than it. Each stands whole in the middle of its own band of the wallpaper, so that on a
// very tall one the price card's items under the stamp stay with the price; the air each part keeps
// is part of its rectangle.
enum class Side { Start, Middle, End };

struct Anchor {
    constexpr Anchor(Side horizontalSide = Side::Start, Side verticalSide = Side::Start,
                     bool inPicture = false)
        : horizontal(horizontalSide)
        , vertical(verticalSide)
        , stackedInPicture(inPicture)
    {}

    Side horizontal;
    Side vertical;
    // A part that, stacked, stands in the picture's band although it is held to the right: the QR
    // code, which beside the picture uses room the picture leaves.
    bool stackedInPicture;
};

// The two parts of a design a portrait wallpaper stacks, in the design's pixels, each with the air
// it keeps from the wallpaper's edges: the picture, held to the left, above; the column, held to
// the right, below.
struct StackedParts {
    QRect picture;
    QRect column;
};

class Stage {
public:
    // A portrait wallpaper stacks the parts of the page whose design is that size; one of another
    // design is scaled as a whole.
    Stage(QSize design, QSize wallpaper);

    QSize design() const { return m_design; }
    QSize wallpaper() const { return m_wallpaper; }
    // The smallest scale any part is drawn at: the design's on a landscape wallpaper.
    qreal scale() const;
    // The scale the part held against anchor's sides is drawn at.
    qreal scale(Anchor anchor) const;
    bool isDesignSize() const { return m_design == m_wallpaper; }
    bool isStacked() const { return m_stacked.has_value(); }

    // The transform that takes a part of the design, held against anchor's sides, to its place in
    // the wallpaper: scaled, then moved by whole pixels so that its edges stay as sharp as drawn.
    QTransform placing(Anchor anchor) const;

    // The band of the wallpaper the part held against anchor's sides stands in: the whole wallpaper,
    // or a stacked wallpaper's upper or lower band.
    QRect area(Anchor anchor) const;

private:
    // One stacked part: its rectangle in the design, its scale as the exact fraction
    // numerator / denominator, and the band it stands in.
    struct Stacked {
        QRect part;
        qint64 numerator = 1;
        qint64 denominator = 1;
        QRect area;
    };
    const Stacked& stackedFor(Anchor anchor) const;

    QSize m_design;
    QSize m_wallpaper;
    qreal m_scale;
    // Above and below, on a portrait wallpaper.
    std::optional<std::pair<Stacked, Stacked>> m_stacked;
};
