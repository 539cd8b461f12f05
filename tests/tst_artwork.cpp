/*
 * Checks the artwork embedded as Qt resources: the PNG headers of the logos and backgrounds, read
 * straight from the bytes, and the sizes the imaging loaders decode; the contrast of each theme's
 * text colour against every pixel under the places where text is laid; and that the backgrounds
 * the artwork code draws match the embedded ones, to the pixel for the desktop and to the byte for
 * the notebook's JPEGs. Contrast is worked out with the sRGB relative-luminance and contrast-ratio
 * formulas of WCAG and held to 4.5:1.
 */
#include "core/artwork/Backgrounds.h"
#include "core/catalog/NotebookCatalog.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/wallpaper/DesktopWallpaper.h"

#include <QBuffer>
#include <QImageWriter>
#include <QResource>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

// Reads ":/TYPE/KEY" and returns an empty array if no such resource exists, so the header check
// then fails rather than crashing; uncompressedData also covers resources stored compressed.
QByteArray resourceBytes(const QString& type, const QString& key)
{
    const QResource resource(QStringLiteral(":/%1/%2").arg(type, key));
    return resource.isValid() ? resource.uncompressedData() : QByteArray();
}

struct PngHeader {
    bool valid = false;
    QSize size;
    int bitDepth = 0;
    int colourType = 0; // 2 RGB, 6 RGBA
};

PngHeader pngHeader(const QByteArray& bytes)
{
    PngHeader header;
    // 33 bytes is the least that holds the 8-byte signature, the IHDR chunk's length and type, its
    // 13 data bytes and its CRC; the chunk type sits at offsets 12 to 15 and the CRC is not
    // checked.
    if (bytes.size() < 33 || !bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.mid(12, 4) != "IHDR") {
        return header;
    }
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    header.valid = true;
    // Width and height are big-endian 32-bit values at offsets 16 and 20, followed by the bit
    // depth at 24 and the colour type at 25.
    header.size = QSize(int(qFromBigEndian<quint32>(data + 16)), int(qFromBigEndian<quint32>(data + 20)));
    header.bitDepth = data[24];
    header.colourType = data[25];
    return header;
}

double linear(int channel)
{
    const double c = channel / 255.0;
    // sRGB channel to linear light: 128 gives c ≈ 0.502, then ((0.502 + 0.055) / 1.055)^2.4 ≈
    // 0.216.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb colour)
{
    // Relative luminance from the linear channels with the sRGB weights; alpha is ignored.
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

double contrast(double a, double b)
{
    // Ratio from 1 to 21: white (1) against black (0) gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The lowest contrast of the text colour against any pixel under box.
double worstContrast(const QImage& background, const QRect& box, bool darkText)
{
    // Dark text is counted as pure black, luminance 0, and light text as pure white, luminance 1.
    const double text = darkText ? 0.0 : 1.0;
    // Starts at 21, the highest ratio there is, so a box with no pixels gives 21.
    double worst = 21;
    // QRect's bottom() and right() are inclusive, so the loops cover exactly width by height
    // pixels.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            worst = std::min(worst, contrast(text, luminance(background.pixel(x, y))));
        }
    }
    return worst;
}

// Where the texts of each layout fall: the line of each single-line text as far as a typical
// value reaches, and the three feature boxes.
const QList<QRect> kDesktopTextBoxes{
    QRect(1140, 145, 650, 40), QRect(1330, 205, 455, 40), QRect(1330, 288, 455, 40),
    QRect(1330, 371, 455, 40), QRect(1330, 454, 455, 40), QRect(1330, 537, 455, 40),
    QRect(1330, 620, 455, 40), QRect(1150, 725, 320, 52),
};
// The same boxes as the desktop's, except for a wider line at y 725, plus three 400 by 300 feature
// boxes at y 880 that reach down to y 1180.
const QList<QRect> kNotebookTextBoxes{
    QRect(1140, 145, 650, 40), QRect(1330, 205, 455, 40), QRect(1330, 288, 455, 40),
    QRect(1330, 371, 455, 40), QRect(1330, 454, 455, 40), QRect(1330, 537, 455, 40),
    QRect(1330, 620, 455, 40), QRect(1100, 725, 680, 52), QRect(30, 880, 400, 300),
    QRect(470, 880, 400, 300), QRect(910, 880, 400, 300),
};

} // namespace

class TestArtwork : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void logosHaveTheirShapes();
    void desktopBackgroundsHaveTheirShapes();
    void notebookBackgroundsHoldTheWholeLayout();
    void textsAreLegibleOnEveryTheme_data();
    void textsAreLegibleOnEveryTheme();
    void theDrawnBackgroundsAreTheEmbeddedOnes();
};

void TestArtwork::logosHaveTheirShapes()
{
    const PngHeader badge = pngHeader(resourceBytes(QStringLiteral("DESIMG"), QStringLiteral("TOP")));
    QVERIFY(badge.valid);
    QCOMPARE(badge.size, QSize(447, 488));
    QCOMPARE(badge.bitDepth, 16);
    QCOMPARE(badge.colourType, 6);

    const QByteArray logo = resourceBytes(QStringLiteral("DESIMG"), QStringLiteral("COMPANYLOGO"));
    const PngHeader logoHeader = pngHeader(logo);
    QVERIFY(logoHeader.valid);
    QCOMPARE(logoHeader.size, QSize(1336, 435));
    QCOMPARE(logoHeader.colourType, 6);
    // The notebook set and the desktop set hold a byte-identical logo.
    QCOMPARE(resourceBytes(QStringLiteral("NBIMG"), QStringLiteral("COMPANYLOGO")),
             logo); // the very same file

    const PngHeader strip = pngHeader(resourceBytes(QStringLiteral("DESIMG"), QStringLiteral("DESKTOPLOGO")));
    QVERIFY(strip.valid);
    QCOMPARE(strip.size, QSize(2000, 500));
    QCOMPARE(strip.colourType, 6);

    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage icon(QStringLiteral(":/icons/%1.png").arg(size));
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
        // Each icon is checked at one corner, which must be fully clear, and at its centre, which
        // must be fully opaque.
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0); // a mark on a clear ground
        QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    }
}

void TestArtwork::desktopBackgroundsHaveTheirShapes()
{
    for (int row = 1; row <= 6; ++row) {
        const QString key = QStringLiteral("DESKTOP_THEME%1").arg(row);
        const PngHeader header = pngHeader(resourceBytes(QStringLiteral("DESIMG"), key));
        QVERIFY2(header.valid, qPrintable(key));
        QCOMPARE(header.size, QSize(1920, 1080));
        // Only the first three desktop themes must be 8-bit RGB; for themes 4 to 6 only the size
        // is checked.
        if (row <= 3) {
            QCOMPARE(header.bitDepth, 8);
            QCOMPARE(header.colourType, 2); // 24-bit RGB, no alpha
        }
        QCOMPARE(imaging::LoadDesktopImage(key).size(), QSize(1920, 1080));
    }
}

void TestArtwork::notebookBackgroundsHoldTheWholeLayout()
{
    for (int row = 1; row <= 8; ++row) {
        const QString key = QStringLiteral("GENERAL_THEME%1").arg(row);
        const qsizetype bytes = resourceBytes(QStringLiteral("NBIMG"), key).size();
        // Size bounds in decimal units, 400 000 to 1 700 000 bytes; the failure message gives the
        // actual count.
        QVERIFY2(bytes >= 400 * 1000 && bytes <= 1700 * 1000, qPrintable(QString::number(bytes)));
        const QImage background = imaging::LoadNotebookImage(key);
        // Wide enough for the text column and tall enough for the feature boxes' bottom at 1180.
        QCOMPARE(background.size(), QSize(1920, 1200));
    }
}

void TestArtwork::textsAreLegibleOnEveryTheme_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<int>("theme");
    // Theme indices start at 0 here, while the resource keys above are numbered from 1.
    for (int theme = 0; theme < 6; ++theme) {
        QTest::addRow("desktop theme %d", theme) << true << theme;
    }
    for (int theme = 0; theme < 8; ++theme) {
        QTest::addRow("notebook theme %d", theme) << false << theme;
    }
}

void TestArtwork::textsAreLegibleOnEveryTheme()
{
    QFETCH(bool, desktop);
    QFETCH(int, theme);
    const QImage background = desktop ? imaging::LoadDesktopImage(DesktopThemeTable(theme)->backgroundKey)
                                      : imaging::LoadNotebookImage(NotebookThemeTable(theme).backgroundKey);
    const bool darkText = desktop ? DesktopThemeTable(theme)->darkText : NotebookThemeTable(theme).darkText;
    QVERIFY(!background.isNull());
    for (const QRect& box : desktop ? kDesktopTextBoxes : kNotebookTextBoxes) {
        const double ratio = worstContrast(background, box, darkText);
        // Fails on the first box under 4.5:1 and names it, as in "white at 1330,205: 3.80:1".
        QVERIFY2(ratio >= 4.5,
                 qPrintable(QStringLiteral("%1 at %2,%3: %4:1")
                                .arg(darkText ? QStringLiteral("black") : QStringLiteral("white"))
                                .arg(box.x())
                                .arg(box.y())
                                .arg(ratio, 0, 'f', 2)));
    }
}

// The program draws the backgrounds it embeds: what it would draw for a size is the same design
// to the pixel (the notebook's are embedded as the JPEG it writes of them).
void TestArtwork::theDrawnBackgroundsAreTheEmbeddedOnes()
{
#if !defined(Q_PROCESSOR_X86)
    // Qt's raster engine blends with other instructions elsewhere: measured on arm64, at most 0.21 %
    // of the colour values differ, each by 1 of 255.
    QSKIP("the embedded backgrounds were drawn on x86-64, and Qt's raster engine rounds a few colour "
          "values by 1 otherwise on this processor");
#endif
    // There must be exactly one drawn desktop background for each entry in the theme table.
    QCOMPARE(artwork::kDesktopBackgrounds, kDesktopThemeTable.size());
    for (std::size_t theme = 0; theme < artwork::kDesktopBackgrounds; ++theme) {
        const QImage embedded = imaging::LoadDesktopImage(kDesktopThemeTable[theme].backgroundKey);
        // The embedded picture is converted to RGB32, so both sides are compared as opaque 32-bit
        // pixels.
        QCOMPARE(artwork::drawDesktopBackground(theme), embedded.convertToFormat(QImage::Format_RGB32));
    }
    for (std::size_t theme = 0; theme < artwork::kNotebookBackgrounds; ++theme) {
        QByteArray written;
        QBuffer buffer(&written);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QImageWriter writer(&buffer, "jpg");
        // The bytes must match the embedded file exactly, so the quality and the JPEG writer have
        // to be the ones that made it; any other setting changes the output.
        writer.setQuality(96);
        QVERIFY(writer.write(artwork::drawNotebookBackground(theme)));
        const QResource embedded(
            QStringLiteral(":/NBIMG/%1").arg(NotebookThemeTable(int(theme)).backgroundKey.toString()));
        QVERIFY(written == embedded.uncompressedData());
    }
    // An index one past the last desktop background gives a null image.
    QVERIFY(artwork::drawDesktopBackground(artwork::kDesktopBackgrounds).isNull());
}

QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
