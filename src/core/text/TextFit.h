#pragma once

#include <QFont>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

// A text as a page draws it, with the box its background designs for it.
struct PlacedText {
    QString field; // the form's word for it; empty for the page's own captions, which always fit
    QString text;
    float size = 0;                  // designed pixel size
    int style = 0;                   // imaging::TextFontStyle bits
    QRectF layout;                   // as drawString takes it: a point for one line, a box for wrapped text
    QRectF box;                      // where the ink must stay
    QRectF outline;                  // what the background frames, to point at
    bool endsAtCurrencyMark = false; // the box's right edge is the printed "RMB"
    bool struck = false;             // a price no longer asked: drawn quieter, crossed out
};

// How a text is drawn: at its designed size, or smaller to fit its box.
struct TextFitting {
    QFont font;
    QRectF layout;
};

// The smallest share of its designed size a text is shrunk to.
inline constexpr double kSmallestFit = 0.6;

// The designed font and place, or with shrink the largest size down to kSmallestFit of it at
// which the text fits its box (and the picture); a text that fits nowhere gets the smallest.
TextFitting fitText(const PlacedText& text, bool shrink, QSize picture);

// A text that does not fit, or has characters no font draws: which field, the frame to point at, and
// what is wrong in a few words.
struct TextOverflow {
    QString field;
    QRect outline;
    QString problem; // "超出边框 86 像素", "最后 1 行未显示", "“…”（U+E000）没有字体能显示"

    QString line() const { return field + QStringLiteral("：") + problem; }
    bool operator==(const TextOverflow&) const = default;
};

// What does not fit, drawn as fitting says, in drawing order; after a text's fit line, if any, a
// line naming its characters that would come out as empty boxes.
QList<TextOverflow> textOverflows(const QList<PlacedText>& texts, bool shrink, QSize picture);

// Draws the texts in order with the painter's pen, each as fitText places it.
void drawPlacedTexts(QPainter& painter, const QList<PlacedText>& texts, bool shrink);
// The same on a painter that scales the design onto a larger or smaller picture: each text is fitted
// against the design's picture (so it fits, or shrinks, as it does there) and drawn at the device's
// own pixels.
void drawPlacedTexts(QPainter& painter, const QList<PlacedText>& texts, bool shrink, QSize designPicture);
