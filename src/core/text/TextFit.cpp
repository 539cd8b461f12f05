/*
 * Decides the font and place at which each PlacedText is drawn, and reports what still does not
 * fit. fitText is the single decision: drawPlacedTexts draws with it and fitProblem measures with
 * it, so a reported problem describes exactly what is drawn. A single line is judged by its inked
 * pixels against its box and the picture. A wrapped text is judged by how many lines it breaks
 * into against how many its box shows. textOverflows also names the characters no font draws,
 * apart from any fitting.
 */
#include "core/text/TextFit.h"

#include "core/text/TextDrawing.h"
#include "core/text/TextFont.h"

#include <QPaintDevice>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

bool isWrapped(const PlacedText& text)
{
    return text.layout.width() > 0 || text.layout.height() > 0;
}

// How far ink runs past an edge of area, in whole pixels, for each side.
struct Excess {
    int left = 0, top = 0, right = 0, bottom = 0;
    int most() const { return std::max({left, top, right, bottom}); }
};

// ink.left() + ink.width() is the column just past the last inked pixel, so it compares directly
// with the area's right edge: ink over x 10 to 19 against a right edge at 18.5 gives past(1.5) =
// 2. The 1e-9 stops a difference that is whole up to rounding from counting one pixel more.
Excess excessOver(const QRect& ink, const QRectF& area)
{
    if (ink.isNull()) {
        return {};
    }
    // Ink covers whole pixels; an edge at x lets pixels up to x - 1 in.
    const auto past = [](qreal by) {
        return std::max(0, static_cast<int>(std::ceil(by - 1e-9)));
    };
    return {past(area.left() - ink.left()), past(area.top() - ink.top()),
            past(ink.left() + ink.width() - area.right()), past(ink.top() + ink.height() - area.bottom())};
}

// A single line drawn a little smaller keeps the middle of its line where the design put it.
QRectF lineLayoutAt(const PlacedText& text, const QFont& font)
{
    // The point moves down by half of what the line spacing loses: from a designed 40 px to 30 px
    // the spacing falls by 10 × 2703/2048 ≈ 13.2, so the line starts about 6.6 px lower.
    const QFont designed = imaging::CreateTextFont(text.size, text.style);
    const qreal shift = (imaging::lineSpacing(designed) - imaging::lineSpacing(font)) / 2;
    return QRectF(text.layout.topLeft() + QPointF(0, shift), QSizeF(0, 0));
}

bool fitsAt(const PlacedText& text, const QFont& font, const QRectF& layout, QSize picture)
{
    // The picture is not consulted here, because drawString clips wrapped text to its box.
    if (isWrapped(text)) {
        return imaging::wrappedLineCount(font, text.text, layout.width()) <=
               imaging::linesInHeight(font, layout.height());
    }
    const QRect ink = imaging::lineInk(font, text.text, layout.topLeft());
    // A single line fits only when every inked pixel stays inside both its box and the picture.
    return excessOver(ink, text.box).most() == 0 &&
           excessOver(ink, QRectF(QPointF(0, 0), picture)).most() == 0;
}

// How the text runs out of its box, drawn as fitting says; nothing when it fits.
std::optional<QString> fitProblem(const PlacedText& text, bool shrink, QSize picture)
{
    const TextFitting fitting = fitText(text, shrink, picture);
    if (isWrapped(text)) {
        // lost is how many lines drawString's clip hides: 5 wrapped lines in a box that shows 4
        // gives 1.
        const int lost = imaging::wrappedLineCount(fitting.font, text.text, fitting.layout.width()) -
                         imaging::linesInHeight(fitting.font, fitting.layout.height());
        if (lost > 0) {
            return QStringLiteral("最后 %1 行未显示").arg(lost);
        }
        return std::nullopt;
    }
    const QRect ink = imaging::lineInk(fitting.font, text.text, fitting.layout.topLeft());
    const int pastBox = excessOver(ink, text.box).most();
    if (pastBox == 0) {
        return std::nullopt;
    }
    // The RMB wording is used only when the worst excess is on the right, where the box ends at
    // the printed mark.
    QString problem = text.endsAtCurrencyMark && excessOver(ink, text.box).right == pastBox
                          ? QStringLiteral("压住“RMB”标志 %1 像素").arg(pastBox)
                          : QStringLiteral("超出边框 %1 像素").arg(pastBox);
    if (const int pastPicture = excessOver(ink, QRectF(QPointF(0, 0), picture)).most(); pastPicture > 0) {
        problem += QStringLiteral("，其中 %1 像素在图片以外").arg(pastPicture);
    }
    return problem;
}

// The most characters named in one line; a line is read in the pane beside the picture.
constexpr qsizetype kNamedCharacters = 3;

// Which characters come out as empty boxes. Each is also given by its code point, since the pane
// cannot show it either.
std::optional<QString> undrawableProblem(const PlacedText& text)
{
    const QList<char32_t> missing =
        imaging::undrawableCharacters(imaging::CreateTextFont(text.size, text.style), text.text);
    if (missing.isEmpty()) {
        return std::nullopt;
    }
    QStringList named;
    // first(n) needs n no larger than the list, hence the min; past three names, the total count
    // is given instead.
    for (const char32_t character : missing.first(std::min(missing.size(), kNamedCharacters))) {
        const QString codePoint =
            QString::number(static_cast<uint>(character), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        // fromUcs4 with a length of 1 turns the code point, even one above the basic plane, into
        // its own string.
        named << QStringLiteral("“%1”（U+%2）").arg(QString::fromUcs4(&character, 1), codePoint);
    }
    QString problem = named.join(QStringLiteral("、"));
    if (missing.size() > kNamedCharacters) {
        problem += QStringLiteral("等 %1 个字符").arg(missing.size());
    }
    return problem + QStringLiteral("没有字体能显示");
}

} // namespace

TextFitting fitText(const PlacedText& text, bool shrink, QSize picture)
{
    const QFont designed = imaging::CreateTextFont(text.size, text.style);
    // The designed size stands when shrinking is off, for captions without a field, for empty
    // text, and whenever it already fits; only otherwise is a size searched for.
    if (!shrink || text.field.isEmpty() || text.text.isEmpty() ||
        fitsAt(text, designed, text.layout, picture)) {
        return {designed, text.layout};
    }
    const auto placed = [&](int pixels) {
        const QFont font = imaging::CreateTextFont(static_cast<float>(pixels), text.style);
        return TextFitting{font, isWrapped(text) ? text.layout : lineLayoutAt(text, font)};
    };
    // The largest whole pixel size that fits: smaller never fits worse.
    int low = static_cast<int>(std::ceil(text.size * kSmallestFit));
    int high = static_cast<int>(std::lround(text.size)) - 1;
    // If even the smallest size does not fit, no larger one will, so it is returned as the text
    // that fits nowhere.
    if (const TextFitting smallest = placed(low); !fitsAt(text, smallest.font, smallest.layout, picture)) {
        return smallest;
    }
    while (low < high) {
        // Rounding the middle up guarantees that low = middle moves, so the loop ends: with low 24
        // and high 25 it tries 25.
        const int middle = (low + high + 1) / 2;
        const TextFitting candidate = placed(middle);
        if (fitsAt(text, candidate.font, candidate.layout, picture)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return placed(low);
}

QList<TextOverflow> textOverflows(const QList<PlacedText>& texts, bool shrink, QSize picture)
{
    QList<TextOverflow> overflows;
    for (const PlacedText& text : texts) {
        if (text.field.isEmpty() || text.text.isEmpty()) {
            continue;
        }
        // toAlignedRect rounds outward to whole pixels, so the frame that is pointed at covers the
        // whole outline.
        const QRect outline = text.outline.toAlignedRect();
        if (std::optional<QString> problem = fitProblem(text, shrink, picture)) {
            overflows << TextOverflow{text.field, outline, *problem};
        }
        if (std::optional<QString> problem = undrawableProblem(text)) {
            overflows << TextOverflow{text.field, outline, *problem};
        }
    }
    return overflows;
}

void drawPlacedTexts(QPainter& painter, const QList<PlacedText>& texts, bool shrink)
{
    // The device's own size serves as the picture, for a painter that draws the design at its own
    // size.
    drawPlacedTexts(painter, texts, shrink, QSize(painter.device()->width(), painter.device()->height()));
}

void drawPlacedTexts(QPainter& painter, const QList<PlacedText>& texts, bool shrink, QSize picture)
{
    for (const PlacedText& text : texts) {
        // Fitted against picture rather than the device, so a scaling painter shrinks a text
        // exactly as the design size would.
        const TextFitting fitting = fitText(text, shrink, picture);
        if (!text.struck) {
            imaging::drawString(painter, fitting.font, text.text, fitting.layout);
            continue;
        }
        // save/restore keeps the lowered opacity and the strike pen from reaching the texts drawn
        // after this one.
        painter.save();
        painter.setOpacity(0.62);
        imaging::drawString(painter, fitting.font, text.text, fitting.layout);
        // The line runs through the middle of the ink, a little past both ends.
        if (const QRect ink = imaging::lineInk(fitting.font, text.text, fitting.layout.topLeft());
            !ink.isEmpty()) {
            // The thickness is a twelfth of the pixel size, never under 2: a 36 px font gives 3.
            const qreal weight = std::max<qreal>(2, fitting.font.pixelSize() / 12.0);
            painter.setPen(QPen(painter.pen().color(), weight));
            const qreal middle = ink.top() + ink.height() / 2.0;
            // ink.right() is the last inked column, so +1 reaches its far edge before the weight
            // of overhang is added.
            painter.drawLine(QPointF(ink.left() - weight, middle), QPointF(ink.right() + 1 + weight, middle));
        }
        painter.restore();
    }
}
