/*
 * Paints the desktop and notebook wallpaper backgrounds from fixed colour themes.
 * drawDesktopBackground and drawNotebookBackground pick a theme by index and return a null image
 * when the index is out of range. Otherwise desktopBackground or notebookBackground builds a Stage
 * for its design size and hands drawBackground a callback with its own logo, devices and tagline.
 * drawBackground paints in a fixed order: field, then the callback's parts, then text column, then
 * service stamp. Before each positioned group it sets the painter's transform to a stage placing,
 * and it adds grain to the finished pixels last. The grain seed depends only on the theme index,
 * so a theme's grain repeats from run to run.
 */
#include "core/artwork/Backgrounds.h"

#include "core/artwork/Brand.h"
#include "core/page/Stage.h"
#include "core/page/TextBoxes.h"
#include "core/text/TextDrawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace artwork {
namespace {

// The design sizes each Stage is built with, given alongside the wallpaper size asked for.
constexpr QSize kDesktopDesign(1920, 1080);
constexpr QSize kNotebookDesign(1920, 1200);

// One colour scheme with its two lines of copy. darkText switches the ink, the panel and frame
// tints, and the strength of the lights everywhere below.
struct Theme {
    bool darkText;      // black texts on a light picture, else white texts on a dark one
    QColor top, bottom; // the field's gradient
    QColor glow, glow2; // light sources
    QColor accent;      // lines, labels and marks
    QString tagline;    // the big line on the left
    QString subline;
};

// Indexed by theme number. desktopBackground also uses the index's parity to choose the devices
// drawn, and adds the index to the grain seed.
const std::array<Theme, 6> kDesktopThemes{{
    {false, QColor(0x0C, 0x0A, 0x26), QColor(0x26, 0x0E, 0x58), QColor(0x92, 0x1A, 0xFF),
     QColor(0xFF, 0x6A, 0x1A), QColor(0xC3, 0x8B, 0xFF), QStringLiteral("澎湃性能 随心创作"),
     QStringLiteral("家用台式机 · 为每一个创意提速")},
    {false, QColor(0x03, 0x14, 0x27), QColor(0x05, 0x30, 0x46), QColor(0x19, 0xC3, 0xFF),
     QColor(0x3C, 0x6B, 0xFF), QColor(0x6F, 0xDD, 0xFF), QStringLiteral("全家共享的影音中心"),
     QStringLiteral("大屏一体机 · 追剧学习都从容")},
    {false, QColor(0x0E, 0x0E, 0x10), QColor(0x2B, 0x17, 0x0C), QColor(0xFF, 0x70, 0x14),
     QColor(0xFF, 0x3D, 0x00), QColor(0xFF, 0x9A, 0x52), QStringLiteral("电竞级硬核配置"),
     QStringLiteral("高刷畅玩 · 散热强劲 · 稳定耐用")},
    {true, QColor(0xFC, 0xF8, 0xF3), QColor(0xF1, 0xE5, 0xD8), QColor(0xFF, 0xB0, 0x70),
     QColor(0xE9, 0xC9, 0xFF), QColor(0xC2, 0x45, 0x00), QStringLiteral("简约设计 静享生活"),
     QStringLiteral("一体机 · 线材更少 桌面更清爽")},
    {false, QColor(0x1A, 0x05, 0x0E), QColor(0x46, 0x0B, 0x20), QColor(0xFF, 0x3D, 0x6E),
     QColor(0x92, 0x1A, 0xFF), QColor(0xFF, 0x86, 0xA6), QStringLiteral("高效办公 一步到位"),
     QStringLiteral("商务台式机 · 稳定安全 省心之选")},
    {true, QColor(0xF2, 0xFA, 0xFC), QColor(0xDA, 0xEE, 0xF4), QColor(0x7F, 0xD8, 0xF0),
     QColor(0xB9, 0xF0, 0xD8), QColor(0x07, 0x6E, 0x8C), QStringLiteral("学习成长好伙伴"),
     QStringLiteral("护眼大屏 · 静音运行 · 全家适用")},
}};

// Indexed the same way as the desktop themes; here the index changes only the grain seed.
const std::array<Theme, 8> kNotebookThemes{{
    {false, QColor(0x0E, 0x0B, 0x2C), QColor(0x24, 0x12, 0x5E), QColor(0x92, 0x1A, 0xFF),
     QColor(0x3D, 0x7B, 0xFF), QColor(0xC3, 0x8B, 0xFF), QStringLiteral("轻薄随行 灵感不断"),
     QStringLiteral("Murello 笔记本")},
    {false, QColor(0x0B, 0x10, 0x18), QColor(0x1C, 0x2A, 0x3C), QColor(0x4D, 0x9B, 0xFF),
     QColor(0x19, 0xE0, 0xC0), QColor(0x7C, 0xC4, 0xFF), QStringLiteral("专业性能 全天续航"),
     QStringLiteral("Murello 笔记本")},
    {true, QColor(0xF7, 0xF3, 0xFF), QColor(0xE6, 0xDC, 0xFA), QColor(0xC9, 0xA8, 0xFF),
     QColor(0xFF, 0xC8, 0xE0), QColor(0x6A, 0x12, 0xC8), QStringLiteral("轻盈美学 自在随心"),
     QStringLiteral("Murello 笔记本")},
    {false, QColor(0x03, 0x1A, 0x18), QColor(0x06, 0x3A, 0x33), QColor(0x16, 0xD9, 0xA6),
     QColor(0x1F, 0x8B, 0xFF), QColor(0x5E, 0xF0, 0xC6), QStringLiteral("游戏本 火力全开"),
     QStringLiteral("Murello 笔记本")},
    {true, QColor(0xF1, 0xF8, 0xFF), QColor(0xD9, 0xEB, 0xFB), QColor(0x8C, 0xC8, 0xFF),
     QColor(0xB8, 0xF2, 0xFF), QColor(0x0B, 0x5C, 0xB0), QStringLiteral("学习办公 轻松胜任"),
     QStringLiteral("Murello 笔记本")},
    {true, QColor(0xFD, 0xF6, 0xEE), QColor(0xF6, 0xE3, 0xCF), QColor(0xFF, 0xC0, 0x80),
     QColor(0xFF, 0xE0, 0xA8), QColor(0xB3, 0x4A, 0x00), QStringLiteral("商务精英 高效之选"),
     QStringLiteral("Murello 商用系列")},
    {true, QColor(0xF6, 0xF7, 0xF9), QColor(0xE2, 0xE5, 0xEB), QColor(0xC3, 0xCB, 0xDA),
     QColor(0xE8, 0xD9, 0xFF), QColor(0x3A, 0x45, 0x5C), QStringLiteral("可靠耐用 安心办公"),
     QStringLiteral("Murello 商用系列")},
    {true, QColor(0xFF, 0xF4, 0xF6), QColor(0xFA, 0xDD, 0xE5), QColor(0xFF, 0xA8, 0xC2),
     QColor(0xFF, 0xD9, 0xB0), QColor(0xB0, 0x1E, 0x52), QStringLiteral("颜值与实力兼备"),
     QStringLiteral("Murello 笔记本")},
}};

// Read by row index in drawTextColumn, so it needs at least as many entries as
// design::kValueRowTops has.
const QStringList kSpecLabels{QStringLiteral("CPU"),  QStringLiteral("显示器"), QStringLiteral("显卡"),
                              QStringLiteral("硬盘"), QStringLiteral("内存"),   QStringLiteral("操作系统")};

// The main text colour, near-black on light themes and near-white on dark ones; logos and taglines
// use it.
QColor ink(const Theme& theme)
{
    return theme.darkText ? QColor(0x1A, 0x16, 0x24) : QColor(0xF4, 0xF2, 0xFA);
}

void drawField(QPainter& painter, const Stage& stage, const Theme& theme)
{
    const QSize size = stage.wallpaper();
    // The lines lie with the picture at the left, the calm panel behind the text column.
    const QTransform left = stage.placing({Side::Start, Side::Start});
    const QTransform column = stage.placing(design::kColumnAnchor);
    // The gradient ends 35% across the bottom edge, so it slopes instead of running straight down.
    // At 1920 wide, for example, it ends at x 672.
    QLinearGradient field(QPointF(0, 0), QPointF(size.width() * 0.35, size.height()));
    field.setColorAt(0, theme.top);
    field.setColorAt(1, theme.bottom);
    painter.fillRect(QRect(QPoint(0, 0), size), field);

    // Light sources, kept on the left where the picture is, away from the texts.
    const auto glow = [&](QPointF centre, qreal radius, QColor colour, int alpha) {
        QRadialGradient light(centre, radius);
        light.setColorAt(0, withAlpha(colour, alpha));
        light.setColorAt(0.45, withAlpha(colour, alpha / 3));
        light.setColorAt(1, withAlpha(colour, 0));
        // Beyond its radius a light adds nothing: only the square round it is filled.
        const QRectF reach(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
        // Intersecting with the image keeps the fill inside it when a light's square reaches past
        // an edge. The second light, centred 5% across and 95% down, does this.
        painter.fillRect(reach.toAlignedRect() & QRect(QPoint(0, 0), size), light);
    };
    // Dark themes get the stronger lights. The second light is two thirds as strong: 100 for 150,
    // 80 for 120.
    const int strength = theme.darkText ? 150 : 120;
    glow(QPointF(size.width() * 0.22, size.height() * 0.42), size.width() * 0.42, theme.glow, strength);
    glow(QPointF(size.width() * 0.05, size.height() * 0.95), size.width() * 0.30, theme.glow2,
         strength * 2 / 3);

    // Fine diagonal light lines across the left half.
    painter.save();
    for (int i = 0; i < 9; ++i) {
        // The lines start at design x 80 to 840 in steps of 95, mapped through the top-left
        // placing. Each line ends 500 scaled pixels further right at the bottom.
        const qreal x = left.map(QPointF(80 + i * 95, 0)).x();
        const qreal run = 500 * stage.scale();
        QLinearGradient line(QPointF(x, 0), QPointF(x + run, size.height()));
        line.setColorAt(0, withAlpha(theme.accent, 0));
        // Light themes draw the middle of each line in the accent at alpha 34, dark themes in
        // white at 26. Both ends are transparent, so each line fades out towards the top and the
        // bottom.
        line.setColorAt(0.5, withAlpha(theme.darkText ? theme.accent : Qt::white, theme.darkText ? 34 : 26));
        line.setColorAt(1, withAlpha(theme.accent, 0));
        painter.setPen(QPen(QBrush(line), 1.5 * stage.scale()));
        painter.drawLine(QPointF(x, 0), QPointF(x + run, size.height()));
    }
    painter.restore();

    // A calm panel behind the text column keeps every text legible whatever lies behind it. Under
    // a stacked picture it spans the column's band, fading in over the band's top.
    if (stage.isStacked()) {
        const QRect band = stage.area(design::kColumnAnchor);
        // The fade covers the band's first 90 design units at the column's scale. Below that, the
        // gradient's padding fills the rest of the band with the full tint.
        QLinearGradient panel(QPointF(0, band.top()),
                              QPointF(0, band.top() + 90 * stage.scale(design::kColumnAnchor)));
        const QColor calm = theme.darkText ? QColor(255, 255, 255) : QColor(0, 0, 0);
        panel.setColorAt(0, withAlpha(calm, 0));
        panel.setColorAt(1, withAlpha(calm, theme.darkText ? 120 : 90));
        painter.fillRect(band, panel);
        return;
    }
    // The panel fades in from column x 1040 to 1130. Padding then holds the full tint from there
    // to the image's right edge.
    const qreal panelLeft = column.map(QPointF(1040, 0)).x();
    QLinearGradient panel(QPointF(panelLeft, 0), column.map(QPointF(1130, 0)));
    const QColor calm = theme.darkText ? QColor(255, 255, 255) : QColor(0, 0, 0);
    panel.setColorAt(0, withAlpha(calm, 0));
    panel.setColorAt(1, withAlpha(calm, theme.darkText ? 120 : 90));
    painter.fillRect(QRectF(panelLeft, 0, size.width() - panelLeft, size.height()), panel);
}

// Draws in the column's design coordinates, which drawBackground sets on the painter before the
// call. It paints frames, the rule, labels and the currency mark, but no product values of its
// own.
void drawTextColumn(QPainter& painter, const Theme& theme, bool desktop)
{
    painter.save();
    const QColor accent = theme.accent;
    // A rule under the product name.
    QLinearGradient rule(design::kNameRule.topLeft(), design::kNameRule.topRight());
    rule.setColorAt(0, accent);
    rule.setColorAt(1, withAlpha(accent, 0));
    painter.fillRect(design::kNameRule, rule);

    // Six framed rows for the configuration, the label at the left of each.
    for (std::size_t row = 0; row < design::kValueRowTops.size(); ++row) {
        const QRectF box = design::valueRow(row);
        QPainterPath frame;
        // The rounded rectangle is inset by half the 1.5-pixel pen, so the stroke stays inside the
        // row's box.
        frame.addRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), design::kValueRowRadius,
                             design::kValueRowRadius);
        painter.fillPath(frame, theme.darkText ? QColor(255, 255, 255, 150) : QColor(0, 0, 0, 70));
        painter.setPen(QPen(withAlpha(accent, theme.darkText ? 150 : 170), 1.5));
        painter.drawPath(frame);
        // The label's own cell, tinted in the accent.
        QPainterPath cell;
        const QRectF labelCell(box.left() + design::kLabelCellInset, box.top() + design::kLabelCellInset,
                               design::kLabelCellWidth, design::kLabelCellHeight);
        cell.addRoundedRect(labelCell, 7, 7);
        painter.fillPath(cell, withAlpha(accent, theme.darkText ? 34 : 60));
        painter.setPen(theme.darkText ? accent.darker(115) : accent.lighter(125));
        painter.setFont(face(24, true, 1));
        imaging::settleOutlineFaces(painter, kSpecLabels[int(row)]);
        painter.drawText(labelCell, Qt::AlignCenter, kSpecLabels[int(row)]);
    }

    // The price line: a band for the caption and the amount.
    const QRectF band = design::kPriceBand;
    QPainterPath priceFrame;
    priceFrame.addRoundedRect(band, design::kPriceBandRadius, design::kPriceBandRadius);
    painter.fillPath(priceFrame, theme.darkText ? QColor(255, 255, 255, 170) : QColor(0, 0, 0, 90));
    QLinearGradient edge(band.topLeft(), band.topRight());
    edge.setColorAt(0, kViolet);
    edge.setColorAt(1, kOrange);
    painter.setPen(QPen(QBrush(edge), 2.5));
    painter.drawPath(priceFrame);
    // Only desktops get the RMB mark; notebooks pass desktop as false.
    if (desktop) {
        // The currency mark stands right of the amount.
        painter.setPen(accent);
        painter.setFont(face(34, true, 2));
        imaging::settleOutlineFaces(painter, QStringLiteral("RMB"));
        painter.drawText(design::kCurrencyMark, Qt::AlignCenter, QStringLiteral("RMB"));
    }
    painter.restore();
}

// The brand and its service promise, low on the right where no text falls.
void drawServiceStamp(QPainter& painter, const Theme& theme, qreal top)
{
    painter.save();
    // The logo and the promise take their rectangles from design::stampLogo and
    // design::stampPromise at the given top. They are drawn in the stamp placing that
    // drawBackground has set.
    drawLogo(painter, design::stampLogo(top), ink(theme));
    painter.setPen(theme.darkText ? theme.accent : theme.accent.lighter(110));
    painter.setFont(face(22, false, 2));
    const QString promise = QStringLiteral("正品行货 · 全国联保 · 门店售后");
    imaging::settleOutlineFaces(painter, promise);
    painter.drawText(design::stampPromise(top), Qt::AlignCenter, promise);
    painter.restore();
}

// Makes an elliptical shadow by squashing a circular gradient of the given width vertically about
// its centre by height / width. For example, 640 wide and 60 high scales y by 0.09375. The centre
// has alpha 60 on light themes and 150 on dark ones.
void drawShadow(QPainter& painter, const QPointF& centre, qreal width, qreal height, bool light)
{
    QRadialGradient shadow(centre, width / 2);
    shadow.setColorAt(0, QColor(0, 0, 0, light ? 60 : 150));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    painter.save();
    painter.translate(centre);
    painter.scale(1, height / width);
    painter.translate(-centre);
    painter.fillRect(QRectF(centre.x() - width / 2, centre.y() - width / 2, width, width), shadow);
    painter.restore();
}

// A screen showing abstract light ribbons in the theme's colours.
void drawScreen(QPainter& painter, const QRectF& screen, const Theme& theme)
{
    painter.save();
    QLinearGradient glass(screen.topLeft(), screen.bottomRight());
    glass.setColorAt(0, theme.glow.darker(260));
    glass.setColorAt(1, theme.glow2.darker(300));
    painter.fillRect(screen, glass);
    // The ribbons start 20 left of the screen and end 20 right of it; the clip keeps them on the
    // glass. restore() removes the clip afterwards.
    painter.setClipRect(screen);
    for (int i = 0; i < 4; ++i) {
        QPainterPath ribbon;
        // The ribbons sit at 35%, 47%, 59% and 71% down. Each later one is 40 less opaque and 3
        // thinner, giving pen widths 14, 11, 8 and 5.
        const qreal y = screen.top() + screen.height() * (0.35 + i * 0.12);
        ribbon.moveTo(screen.left() - 20, y + 60);
        ribbon.cubicTo(screen.left() + screen.width() * 0.3, y - 90, screen.left() + screen.width() * 0.6,
                       y + 120, screen.right() + 20, y - 40);
        QLinearGradient stroke(screen.topLeft(), screen.topRight());
        stroke.setColorAt(0, withAlpha(theme.glow, 220 - i * 40));
        stroke.setColorAt(1, withAlpha(theme.glow2, 200 - i * 40));
        painter.setPen(QPen(QBrush(stroke), 14 - i * 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(ribbon);
    }
    // The gradient is clear from its midpoint on, so padding leaves only the region towards the
    // top-left brightened.
    QLinearGradient reflection(screen.topLeft(),
                               QPointF(screen.left() + screen.width() * 0.5, screen.bottom()));
    reflection.setColorAt(0, QColor(255, 255, 255, 40));
    reflection.setColorAt(0.5, QColor(255, 255, 255, 0));
    painter.fillRect(screen, reflection);
    painter.restore();
}

void drawMonitor(QPainter& painter, const QRectF& screen, const Theme& theme)
{
    // The shadow is centred 150 below the screen, near the foot that spans 126 to 148 below it.
    drawShadow(painter, QPointF(screen.center().x(), screen.bottom() + 150), screen.width() * 0.9, 60,
               theme.darkText);
    // Stand.
    QPainterPath neck;
    neck.moveTo(screen.center().x() - 50, screen.bottom() + 10);
    neck.lineTo(screen.center().x() + 50, screen.bottom() + 10);
    neck.lineTo(screen.center().x() + 70, screen.bottom() + 130);
    neck.lineTo(screen.center().x() - 70, screen.bottom() + 130);
    neck.closeSubpath();
    QLinearGradient metal(QPointF(screen.center().x() - 70, 0), QPointF(screen.center().x() + 70, 0));
    metal.setColorAt(0, QColor(0x8A, 0x8F, 0x99));
    metal.setColorAt(0.5, QColor(0xE4, 0xE7, 0xEC));
    metal.setColorAt(1, QColor(0x7A, 0x80, 0x8A));
    painter.fillPath(neck, metal);
    QPainterPath foot;
    foot.addRoundedRect(QRectF(screen.center().x() - 170, screen.bottom() + 126, 340, 22), 11, 11);
    painter.fillPath(foot, metal);
    // Bezel and screen.
    QPainterPath bezel;
    // The bezel reaches 16 past the screen on each side. drawScreen paints over its middle
    // afterwards, leaving only the frame visible.
    bezel.addRoundedRect(screen.adjusted(-16, -16, 16, 16), 18, 18);
    painter.fillPath(bezel, QColor(0x12, 0x13, 0x18));
    painter.setPen(QPen(QColor(255, 255, 255, 50), 2));
    painter.drawPath(bezel);
    drawScreen(painter, screen, theme);
}

void drawTower(QPainter& painter, const QRectF& body, const Theme& theme)
{
    // The shadow is 1.6 times the tower's width, so it spreads past both sides of the body.
    drawShadow(painter, QPointF(body.center().x(), body.bottom() + 8), body.width() * 1.6, 40,
               theme.darkText);
    QPainterPath shell;
    shell.addRoundedRect(body, 16, 16);
    QLinearGradient side(body.topLeft(), body.topRight());
    side.setColorAt(0, QColor(0x1D, 0x1F, 0x26));
    side.setColorAt(0.5, QColor(0x33, 0x36, 0x40));
    side.setColorAt(1, QColor(0x16, 0x17, 0x1C));
    painter.fillPath(shell, side);
    painter.setPen(QPen(QColor(255, 255, 255, 45), 2));
    painter.drawPath(shell);
    // A light strip down the front, and three fans behind smoked glass.
    QLinearGradient strip(body.topLeft(), body.bottomLeft());
    strip.setColorAt(0, theme.glow);
    strip.setColorAt(1, theme.glow2);
    painter.fillRect(QRectF(body.left() + 18, body.top() + 30, 6, body.height() - 60), strip);
    for (int i = 0; i < 3; ++i) {
        // The three fans sit at 20%, 48% and 76% down. Each has three rings that shrink by 12,
        // with thinner and fainter pens inwards.
        const QPointF centre(body.center().x() + 10, body.top() + body.height() * (0.2 + i * 0.28));
        const qreal r = body.width() * 0.3;
        for (int ring = 0; ring < 3; ++ring) {
            painter.setPen(QPen(withAlpha(ring == 0 ? theme.glow : theme.glow2, 200 - ring * 60), 4 - ring));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, r - ring * 12, r - ring * 12);
        }
    }
}

void drawLaptop(QPainter& painter, const QRectF& screen, const Theme& theme)
{
    // The base is 90 wider than the screen on each side and begins 18 below it, level with the
    // lid's 18-unit margin.
    const QRectF base(screen.left() - 90, screen.bottom() + 18, screen.width() + 180, 34);
    drawShadow(painter, QPointF(base.center().x(), base.bottom() + 6), base.width() * 1.05, 50,
               theme.darkText);
    QPainterPath lid;
    lid.addRoundedRect(screen.adjusted(-18, -18, 18, 18), 20, 20);
    painter.fillPath(lid, QColor(0x15, 0x16, 0x1C));
    painter.setPen(QPen(QColor(255, 255, 255, 55), 2));
    painter.drawPath(lid);
    drawScreen(painter, screen, theme);
    QPainterPath deck;
    // Quadratic curves round the top corners, and the bottom edge is 10 narrower on each side,
    // which tapers the deck's front.
    deck.moveTo(base.left() + 30, base.top());
    deck.lineTo(base.right() - 30, base.top());
    deck.quadTo(base.right(), base.top() + 4, base.right(), base.top() + 16);
    deck.lineTo(base.right() - 10, base.bottom());
    deck.lineTo(base.left() + 10, base.bottom());
    deck.lineTo(base.left(), base.top() + 16);
    deck.quadTo(base.left(), base.top() + 4, base.left() + 30, base.top());
    QLinearGradient alloy(base.topLeft(), base.bottomLeft());
    alloy.setColorAt(0, QColor(0xEE, 0xF0, 0xF4));
    alloy.setColorAt(0.5, QColor(0xB8, 0xBD, 0xC7));
    alloy.setColorAt(1, QColor(0x7C, 0x82, 0x8E));
    painter.fillPath(deck, alloy);
    painter.fillRect(QRectF(base.center().x() - 90, base.top() + 2, 180, 7), QColor(0x9A, 0xA0, 0xAB));
}

// Moves each channel of pixel by the grain drawn from number, -2 to 2, as bounded(5) would.
QRgb grained(QRgb pixel, quint32 number)
{
    // Takes the high 32 bits of number times 5, which spreads the 32-bit range evenly over 0 to 4,
    // then subtracts 2. For example, number 0x80000000 gives 2, so n is 0.
    const int n = int((quint64(number) * 5) >> 32) - 2;
    const auto moved = [n](int channel) {
        return quint32(std::clamp(channel + n, 0, 255));
    };
    // Alpha is written as opaque, matching the RGB32 images that addGrain works on.
    return 0xFF000000u | moved(qRed(pixel)) << 16 | moved(qGreen(pixel)) << 8 | moved(qBlue(pixel));
}

void addGrain(QImage& image, quint32 seed)
{
    // A little grain keeps the wide gradients from banding: each pixel's channels move together by
    // -2 to 2. The numbers are drawn a line at a time; the pixels are moved four at a time where the
    // processor can, in saturating byte arithmetic, which is the clamp of grained().
    QRandomGenerator random(seed);
    // Holds one random number per pixel of a row, refilled for each row. Both the SSE2 path and
    // the scalar path read the same number for a given pixel.
    std::vector<quint32> numbers(static_cast<std::size_t>(image.width()));
    for (int y = 0; y < image.height(); ++y) {
        random.fillRange(numbers.data(), qsizetype(numbers.size()));
        auto* const line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::size_t x = 0;
#ifdef __SSE2__
        const __m128i two = _mm_set1_epi32(2);
        const __m128i five = _mm_set1_epi32(5);
        const auto channels = [](__m128i v) {
            return _mm_or_si128(v, _mm_or_si128(_mm_slli_epi32(v, 8), _mm_slli_epi32(v, 16)));
        };
        for (; x + 4 <= numbers.size(); x += 4) {
            const __m128i drawn = _mm_loadu_si128(reinterpret_cast<const __m128i*>(numbers.data() + x));
            // The high halves of number * 5, 0 to 4 in each lane: the move plus 2.
            const __m128i even = _mm_srli_epi64(_mm_mul_epu32(drawn, five), 32);
            const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(drawn, 32), five);
            const __m128i steps = _mm_or_si128(even, _mm_and_si128(odd, _mm_set_epi32(-1, 0, -1, 0)));
            // Saturating byte subtraction splits steps minus 2 into two non-negative parts, at
            // least one of them zero. Steps 0 gives up 0 and down 2; steps 4 gives up 2 and down
            // 0.
            const __m128i up = _mm_subs_epu8(steps, two);   // the move where it is above 0
            const __m128i down = _mm_subs_epu8(two, steps); // less the move where it is below
            auto* const at = reinterpret_cast<__m128i*>(line + x);
            const __m128i pixels = _mm_loadu_si128(at);
            // channels copies each lane's low byte into its blue, green and red bytes. Adding up
            // and subtracting down with saturation clamps each channel to 0..255, as grained does,
            // and leaves the alpha byte untouched.
            _mm_storeu_si128(at, _mm_subs_epu8(_mm_adds_epu8(pixels, channels(up)), channels(down)));
        }
#endif
        // Handles the last zero to three pixels of the row, or the whole row when SSE2 is not
        // available.
        for (; x < numbers.size(); ++x) {
            line[x] = grained(line[x], numbers[x]);
        }
    }
}

void drawTagline(QPainter& painter, const QPointF& at, const Theme& theme, int size)
{
    painter.save();
    painter.setPen(ink(theme));
    painter.setFont(face(size, true, 2));
    imaging::settleOutlineFaces(painter, theme.tagline);
    painter.drawText(at, theme.tagline);
    painter.setPen(theme.darkText ? theme.accent : theme.accent.lighter(115));
    // The subline size is four ninths of the tagline size in integer division: 72 gives 32 and 56
    // gives 24. It is drawn 0.85 of the tagline size lower.
    painter.setFont(face(size * 4 / 9, false, 3));
    imaging::settleOutlineFaces(painter, theme.subline);
    painter.drawText(at + QPointF(4, size * 0.85), theme.subline);
    painter.restore();
}

// A background on stage: the field, the page's own parts, the text column and the service stamp at
// the right, then the grain.
QImage drawBackground(const Theme& theme, const Stage& stage, bool desktop, qreal stampTop, quint32 grain,
                      const std::function<void(QPainter&)>& parts)
{
    // RGB32 keeps every pixel opaque, the same alpha that grained writes.
    QImage image(stage.wallpaper(), QImage::Format_RGB32);
    QPainter painter(&image);
    prepare(painter);
    drawField(painter, stage, theme);
    // The callback may leave any transform on the painter. The next line replaces it, so the parts
    // cannot move the text column or the stamp.
    parts(painter);
    painter.setTransform(stage.placing(design::kColumnAnchor));
    drawTextColumn(painter, theme, desktop);
    painter.setTransform(stage.placing(design::kStampAnchor));
    drawServiceStamp(painter, theme, stampTop);
    // The painter has to end before addGrain writes the image's scan lines directly.
    painter.end();
    addGrain(image, grain);
    return image;
}

QImage desktopBackground(const Theme& theme, int index, QSize size)
{
    const Stage stage(kDesktopDesign, size);
    const qreal stamp = design::kDesktopStampTop;
    // Desktops seed the grain with 1000 plus the index and notebooks with 2000 plus the index, so
    // each theme gets its own grain.
    return drawBackground(theme, stage, true, stamp, 1000 + quint32(index), [&](QPainter& painter) {
        painter.setTransform(stage.placing({Side::Start, Side::Start}));
        drawLogo(painter, QRectF(70, 56, 330, 74), ink(theme));
        // An all-in-one or a monitor with a tower, by theme.
        painter.setTransform(stage.placing({Side::Start, Side::Middle}));
        // Even-indexed themes get a monitor with a tower; odd-indexed themes get one larger
        // monitor.
        if (index % 2 == 0) {
            drawMonitor(painter, QRectF(150, 250, 640, 380), theme);
            drawTower(painter, QRectF(840, 330, 200, 450), theme);
        } else {
            drawMonitor(painter, QRectF(170, 230, 780, 440), theme);
        }
        painter.setTransform(stage.placing({Side::Start, Side::End}));
        drawTagline(painter, QPointF(80, 930), theme, 72);
    });
}

QImage notebookBackground(const Theme& theme, int index, QSize size)
{
    const Stage stage(kNotebookDesign, size);
    const qreal stamp = design::kNotebookStampTop;
    return drawBackground(theme, stage, false, stamp, 2000 + quint32(index), [&](QPainter& painter) {
        painter.setTransform(stage.placing({Side::Start, Side::Start}));
        drawLogo(painter, QRectF(60, 48, 300, 68), ink(theme));
        drawTagline(painter, QPointF(64, 205), theme, 56);
        painter.setTransform(stage.placing({Side::Start, Side::Middle}));
        drawLaptop(painter, QRectF(210, 320, 640, 390), theme);
        // Three cards for the model's selling points.
        painter.setTransform(stage.placing(design::kCardsAnchor));
        // One card is drawn per entry of design::kFeatureTextLefts. Each card's gradient bar
        // straddles its top edge, 3 above and 3 below.
        for (std::size_t card = 0; card < design::kFeatureTextLefts.size(); ++card) {
            const QRectF box = design::featureCard(card);
            QPainterPath frame;
            frame.addRoundedRect(box, 16, 16);
            painter.fillPath(frame, theme.darkText ? QColor(255, 255, 255, 175) : QColor(0, 0, 0, 110));
            painter.setPen(QPen(withAlpha(theme.accent, 120), 1.5));
            painter.drawPath(frame);
            QLinearGradient bar(box.topLeft(), box.topRight());
            bar.setColorAt(0, kViolet);
            bar.setColorAt(1, kOrange);
            painter.fillRect(QRectF(box.left() + 16, box.top() - 3, 90, 6), bar);
        }
    });
}

} // namespace

QImage drawDesktopBackground(std::size_t theme, QSize size)
{
    // An out-of-range theme yields a null QImage rather than an error, which callers can detect
    // with isNull().
    return theme < kDesktopThemes.size() ? desktopBackground(kDesktopThemes[theme], int(theme), size)
                                         : QImage();
}

QImage drawNotebookBackground(std::size_t theme, QSize size)
{
    return theme < kNotebookThemes.size() ? notebookBackground(kNotebookThemes[theme], int(theme), size)
                                          : QImage();
}

} // namespace artwork
