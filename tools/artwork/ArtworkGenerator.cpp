// Draws the Murello artwork: the brand mark and logos, the badge, the six desktop and eight
// notebook backgrounds, and the program icon. Output goes to the folder named on the command line.
#include "core/artwork/Backgrounds.h"
#include "core/artwork/Brand.h"
#include "core/imaging/PngEncoder.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <cstdio>

using namespace artwork;

namespace {

QImage companyLogo()
{
    QImage image(1336, 435, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    prepare(painter);
    drawLogo(painter, QRectF(24, 40, 1300, 355), QColor(0x2A, 0x1B, 0x4A));
    return image;
}

QImage badge()
{
    // Unlike the other pictures, this one uses 16 bits per channel.
    QImage image(447, 488, QImage::Format_RGBA64_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    prepare(painter);
    const QPointF centre(223.5, 214);
    // Medal: a gold-orange ring around a violet disc.
    QRadialGradient ring(centre, 212);
    // Within 0.80 of the radius (about 170) the first colour holds, and the disc drawn next covers
    // that part. The ring is drawn to 205 of the gradient's 212, so the last stop is never
    // reached.
    ring.setColorAt(0.80, QColor(0xFF, 0xB3, 0x47));
    ring.setColorAt(0.93, QColor(0xF0, 0x6A, 0x10));
    ring.setColorAt(1.0, QColor(0xC2, 0x48, 0x00));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ring);
    painter.drawEllipse(centre, 205, 205);
    QLinearGradient disc(QPointF(0, 40), QPointF(0, 390));
    disc.setColorAt(0, QColor(0xA9, 0x3B, 0xFF));
    disc.setColorAt(1, QColor(0x5B, 0x0C, 0xB0));
    painter.setBrush(disc);
    painter.drawEllipse(centre, 168, 168);
    // A thin, half-transparent white circle just inside the disc's edge.
    painter.setPen(QPen(QColor(255, 255, 255, 120), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 152, 152);
    // Three small stars above the word.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xD2, 0x6A));
    // The middle star is larger (radius 17, not 12) and set higher (y 112, not 120) than the two
    // beside it.
    for (const qreal x : {173.5, 223.5, 273.5}) {
        QPainterPath star;
        const qreal r = x == 223.5 ? 17 : 12;
        const QPointF c(x, x == 223.5 ? 112 : 120);
        for (int i = 0; i < 10; ++i) {
            // Ten points 36° apart, starting straight up, alternate between the full radius and
            // 0.45 of it, which gives five spikes.
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            const qreal radius = i % 2 == 0 ? r : r * 0.45;
            const QPointF p(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a));
            // The first point starts the path and the rest extend it; the fill closes it.
            i == 0 ? star.moveTo(p) : star.lineTo(p);
        }
        painter.drawPath(star);
    }
    painter.setPen(Qt::white);
    painter.setFont(face(120, true, -4));
    painter.drawText(QRectF(0, 128, 447, 150), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("TOP"));
    // Ribbon across the bottom.
    QPainterPath ribbon;
    ribbon.moveTo(28, 330);
    ribbon.lineTo(419, 330);
    // The points at x 397 and x 50 cut V notches into the ribbon's two ends at mid-height, y 378.
    ribbon.lineTo(397, 378);
    ribbon.lineTo(419, 426);
    ribbon.lineTo(28, 426);
    ribbon.lineTo(50, 378);
    ribbon.closeSubpath();
    QLinearGradient ribbonFill(QPointF(0, 330), QPointF(0, 426));
    ribbonFill.setColorAt(0, QColor(0xFF, 0x7A, 0x1A));
    ribbonFill.setColorAt(1, QColor(0xD0, 0x40, 0x00));
    painter.setBrush(ribbonFill);
    painter.setPen(Qt::NoPen);
    painter.drawPath(ribbon);
    painter.setPen(Qt::white);
    painter.setFont(face(52, true, 6));
    painter.drawText(QRectF(28, 330, 391, 96), Qt::AlignCenter, QStringLiteral("热销推荐"));
    return image;
}

QImage desktopLogoStrip()
{
    QImage image(2000, 500, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    prepare(painter);
    // Two soft ribbons sweeping up to the right, faint enough to sit behind the page's buttons.
    for (int band = 0; band < 2; ++band) {
        QPainterPath wave;
        // The second band is the same shape lifted 70 px. Each band's top edge is a curve to the
        // right edge, and its bottom edge returns along a lower curve.
        const qreal lift = band * 70;
        wave.moveTo(0, 470 - lift);
        wave.cubicTo(520, 430 - lift, 900, 250 - lift, 2000, 120 - lift);
        wave.lineTo(2000, 260 - lift);
        wave.cubicTo(1000, 360 - lift, 600, 470 - lift, 0, 500);
        wave.closeSubpath();
        QLinearGradient fill(QPointF(0, 0), QPointF(2000, 0));
        // Fully transparent at the left, so the bands fade in towards the right.
        fill.setColorAt(0, withAlpha(kViolet, 0));
        fill.setColorAt(0.5, withAlpha(kViolet, band == 0 ? 46 : 30));
        fill.setColorAt(1, withAlpha(kOrange, band == 0 ? 56 : 36));
        painter.fillPath(wave, fill);
    }
    painter.setOpacity(0.22);
    drawLogo(painter, QRectF(1180, 300, 760, 150), QColor(0x2A, 0x1B, 0x4A));
    return image;
}

// The program's icon drawn at one size, with a margin of 1/48 of it as the icon themes do.
QImage icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    prepare(painter);
    // A 48 px icon gets a 1 px margin and a 46 × 46 mark; a 16 px icon gets one third of a pixel.
    const qreal margin = size / 48.0;
    drawMark(painter, QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
    return image;
}

// The sizes a desktop's icon theme looks for, each drawn for itself.
constexpr std::array kIconSizes{16, 24, 32, 48, 64, 128, 256};

// The pictures read at every start or Preview are written with the filters that decode fastest.
bool saveFastPng(const QImage& image, const QString& path)
{
    // Level 9 compression. An empty result means encoding failed, which is reported like a failed
    // write.
    const QByteArray png = imaging::encodePng(image, 9, imaging::PngFilters::FastToDecode);
    QFile file(path);
    // A short write counts as a failure too.
    if (png.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool save(const QImage& image, const QString& path, const char* format, int quality = -1)
{
    QImageWriter writer(path, format);
    if (quality >= 0) {
        writer.setQuality(quality);
    }
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    // Checked after the application object is made, because QGuiApplication removes the Qt options
    // it recognises from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: murello-artwork OUTPUT-FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(out.path())) {
        return 1;
    }
    // Each later save comes before && ok, so every file is still tried after one fails, and the
    // exit code is 1 if any failed.
    bool ok = saveFastPng(companyLogo(), out.filePath(QStringLiteral("company-logo.png")));
    ok = save(badge(), out.filePath(QStringLiteral("top-badge.png")), "png") && ok;
    ok = saveFastPng(desktopLogoStrip(), out.filePath(QStringLiteral("desktop-logo.png"))) && ok;
    for (const int size : kIconSizes) {
        ok = save(icon(size), out.filePath(QStringLiteral("icon-%1.png").arg(size)), "png") && ok;
    }
    // Files are numbered from 1 while the backgrounds are indexed from 0.
    for (std::size_t i = 0; i < kDesktopBackgrounds; ++i) {
        ok = saveFastPng(drawDesktopBackground(i),
                         out.filePath(QStringLiteral("desktop-theme%1.png").arg(i + 1))) &&
             ok;
    }
    for (std::size_t i = 0; i < kNotebookBackgrounds; ++i) {
        // The notebook backgrounds go out as JPEG at quality 96; all the other pictures are PNG.
        ok = save(drawNotebookBackground(i), out.filePath(QStringLiteral("notebook-theme%1.jpg").arg(i + 1)),
                  "jpg", 96) &&
             ok;
    }
    return ok ? 0 : 1;
}
