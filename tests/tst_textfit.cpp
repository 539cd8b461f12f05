// Which texts run out of the boxes their backgrounds draw, measured against what drawing really
// inks, and the optional shrink that keeps them inside.
#include "TestSupport.h"
#include "core/page/TextBoxes.h"
#include "core/text/TextFont.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookWallpaper.h"

#include <QtTest>

#include <algorithm>

namespace {

// White on black: every pixel a glyph touches changes.
QImage blackSurface(QSize size)
{
    // Format_RGB32 has no alpha and the fill makes every pixel black, so any white or coloured ink
    // drawn on it shows up as pixels that differ from a fresh surface of the same size.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// Each size is used both for the surface the text is drawn on and as the picture size handed to
// textOverflows, so the check and the measured ink work on one picture.
const QSize kDesktop(1920, 1080);
const QSize kNotebook(1920, 1200);

// The ink drawing leaves in area of the desktop wallpaper of info.
QRect desktopInk(const DesktopWallpaperInfo& info, const QRect& area)
{
    QImage picture = blackSurface(kDesktop);
    DrawDesktopText(info, picture, false);
    // Only the cut-out area is compared against black, and the result is moved back by the area's
    // top left so it can be compared with picture positions such as kValueRight.
    return testing::differingArea(picture.copy(area), blackSurface(area.size())).translated(area.topLeft());
}

// The configuration row of the CPU, right of its label cell.
const QRect kCpuRow(1290, int(design::kValueRowTops[0]), 630, 52);
// Runs from x 1260 to 1920, the picture's right edge, over the whole height of the price band,
// just as kCpuRow runs from 1290 to 1920.
const QRect kPriceRow(1260, int(design::kPriceBand.top()), 660, int(design::kPriceBand.height()));
constexpr int kValueRight = 1783; // the row's frame, less its rounded corner

// Gives the first overflow reported for field, or nothing when the check said nothing about it,
// which the tests read as the text fitting.
std::optional<TextOverflow> overflowOf(const QList<TextOverflow>& overflows, const QString& field)
{
    for (const TextOverflow& overflow : overflows) {
        if (overflow.field == field) {
            return overflow;
        }
    }
    return std::nullopt;
}

int pastRight(const QRect& ink, int edge)
{
    // ink.right() is the last inked column, so adding 1 gives the first column past it: ink ending
    // at column 1785 against edge 1783 is 3 pixels past. The clamp turns ink short of the edge,
    // and an empty rect, into 0.
    return std::max(0, ink.right() + 1 - edge);
}

// The longest run of unit that stays in the CPU row, measured by the check.
int longestFitting(const QString& unit)
{
    DesktopWallpaperInfo info;
    int count = 1;
    // Each pass tries count + 1 copies, so the first reported length is count + 1 and count is
    // what is returned: if 14 copies run over, the loop stops at count 13. One copy alone is never
    // tried, and the loop only ends once some length is reported.
    for (;; ++count) {
        info.cpu = unit.repeated(count + 1);
        if (overflowOf(textOverflows(desktopPlacedTexts(info), false, kDesktop), QStringLiteral("处理器"))) {
            return count;
        }
    }
}

NotebookWallpaperInfo notebookWithFeature(const char16_t* feature)
{
    NotebookWallpaperInfo info;
    // Reads up to the terminating zero, so the pointer must point at a terminated string that
    // lives until this returns, as the c_str() of a caller's std::u16string does.
    info.featureLine2 = QString::fromUtf16(feature);
    return info;
}

// Bands of ink, one per line, below y in a feature card drawn in a box as tall as height.
int inkLinesBelow(const char16_t* feature, int y, int height)
{
    // The surface is 880 + height tall, so the box starting at y 880 fits wholly inside it and no
    // line is cut off by the picture's edge.
    QImage picture = blackSurface(QSize(1920, 880 + height));
    {
        // The painter lives only in this block, so its drawing is finished before the scan lines
        // are read.
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        imaging::drawString(painter, imaging::CreateTextFont(30, imaging::FontStyleRegular),
                            QString::fromUtf16(feature), QRectF(470, 880, 400, height));
    }
    int bands = 0;
    bool inBand = false;
    // A row counts as inked when any pixel in columns 470 to 869, the box's width, is not black. A
    // band is counted at each inked row that follows an uninked one, or at y itself, so inked rows
    // 1190–1220 and 1235–1265 make 2.
    for (int row = y; row < picture.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(row));
        const bool inked = std::any_of(line + 470, line + 870, [](QRgb pixel) { return qGray(pixel) != 0; });
        bands += inked && !inBand ? 1 : 0;
        inBand = inked;
    }
    return bands;
}

} // namespace

class TestTextFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lineFitsExactlyOrRunsOver_data();
    void lineFitsExactlyOrRunsOver();
    void problemsInTheFormsWords_data();
    void problemsInTheFormsWords();
    void featureTextLosesLines_data();
    void featureTextLosesLines();
    void shrinkKeepsInkInsideItsBox_data();
    void shrinkKeepsInkInsideItsBox();
    void shrinkLeavesFittingTextsAlone();
    void undrawableCharactersAreSaid_data();
    void undrawableCharactersAreSaid();
    void emojiAreDrawnInColour_data();
    void emojiAreDrawnInColour();
};

void TestTextFit::lineFitsExactlyOrRunsOver_data()
{
    QTest::addColumn<QString>("unit");
    QTest::newRow("Latin") << QStringLiteral("W");
    QTest::newRow("Chinese") << QStringLiteral("国");
    QTest::newRow("mixed") << QStringLiteral("i7处理器");
    QTest::newRow("full-width punctuation") << QStringLiteral("核，");
    QTest::newRow("emoji") << QStringLiteral("😀");
}

void TestTextFit::lineFitsExactlyOrRunsOver()
{
    // Where the check says a text stops fitting is where the drawn ink reaches the frame.
    QFETCH(QString, unit);
    // Repeating the unit finds the exact length where the check first speaks, whatever the unit's
    // width.
    const int fitting = longestFitting(unit);
    DesktopWallpaperInfo info;
    info.cpu = unit.repeated(fitting);
    // At that length the drawn ink must stop at or before the frame and the check must stay quiet.
    QCOMPARE(pastRight(desktopInk(info, kCpuRow), kValueRight), 0);
    QVERIFY(!overflowOf(textOverflows(desktopPlacedTexts(info), false, kDesktop), QStringLiteral("处理器")));

    // One unit more must put ink past the frame, and the check must give that same number of
    // pixels, so check and drawing agree to the pixel.
    info.cpu = unit.repeated(fitting + 1);
    const int past = pastRight(desktopInk(info, kCpuRow), kValueRight);
    QVERIFY(past > 0);
    const auto overflow =
        overflowOf(textOverflows(desktopPlacedTexts(info), false, kDesktop), QStringLiteral("处理器"));
    QVERIFY(overflow);
    QCOMPARE(overflow->problem, QStringLiteral("超出边框 %1 像素").arg(past));
    // The reported outline is the value row the CPU sits in, rounded out to whole pixels.
    QCOMPARE(overflow->outline, design::valueRow(0).toAlignedRect());
}

void TestTextFit::problemsInTheFormsWords_data()
{
    QTest::addColumn<QString>("cpu");
    QTest::addColumn<int>("price");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("everything fits") << QStringLiteral("英特尔 酷睿 i5-13400 十核") << 4999 << QStringList();
    // The %1 in an expected line is filled in by the test from the measured ink, not written into
    // the data.
    QTest::newRow("an eight-digit price reaches the currency mark")
        << QString() << 12345678 << QStringList{QStringLiteral("价格：压住“RMB”标志 %1 像素")};
    // 259 copies of W run past the picture's right edge, so the line gets two amounts.
    QTest::newRow("off the picture") << QStringLiteral("W").repeated(259) << 0
                                     << QStringList{QStringLiteral(
                                            "处理器：超出边框 %1 像素，其中 %2 像素在图片以外")};
}

void TestTextFit::problemsInTheFormsWords()
{
    QFETCH(QString, cpu);
    QFETCH(int, price);
    QFETCH(QStringList, lines);
    DesktopWallpaperInfo info;
    info.cpu = cpu;
    info.price = price;
    QStringList said;
    // Every reported line is collected in order and the whole list is compared, so an extra,
    // missing or reordered line fails.
    for (const TextOverflow& overflow : textOverflows(desktopPlacedTexts(info), false, kDesktop)) {
        said << overflow.line();
    }
    // The amounts as the drawn ink gives them.
    const QRect cpuInk =
        desktopInk(info, QRect(1290, kCpuRow.top(), 20000, kCpuRow.height()) & QRect(QPoint(), kDesktop));
    const QRect priceInk = desktopInk(info, kPriceRow);
    for (QString& line : lines) {
        if (line.startsWith(QStringLiteral("价格"))) {
            // The price line gets the number of inked columns at or past the currency mark's left
            // edge.
            line = line.arg(pastRight(priceInk, int(design::kCurrencyMark.left())));
        } else {
            QCOMPARE(cpuInk.right(), kDesktop.width() - 1); // drawn up to the edge
            // The picture clips the ink, so the full extent comes from lineInk instead. If its
            // right + 1 were 2500, the line would read 717 past the frame (2500 − 1783) and 580
            // outside the picture (2500 − 1920).
            const int past =
                imaging::lineInk(imaging::CreateTextFont(30, 0), cpu, QPointF(1330, 205)).right() + 1;
            line = line.arg(past - kValueRight).arg(past - kDesktop.width());
        }
    }
    QCOMPARE(said, lines);
}

void TestTextFit::featureTextLosesLines_data()
{
    QTest::addColumn<QString>("feature");
    QTest::newRow("the catalog's length")
        << QStringLiteral("机身轻薄好携带，续航持久，出门办公一整天不用找插座");
    QTest::newRow("seven lines, the box full") << QStringLiteral("国").repeated(91);
    QTest::newRow("one line too many") << QStringLiteral("国").repeated(92);
    QTest::newRow("full-width punctuation at the line ends")
        << QStringLiteral("一二三四五六七八九十一二，").repeated(8);
    QTest::newRow("Latin words")
        << QStringLiteral("Thunderbolt 4 ports, Wi-Fi 7 and a backlit keyboard. ").repeated(6);
}

void TestTextFit::featureTextLosesLines()
{
    QFETCH(QString, feature);
    // The std::u16string outlives both uses of c_str() below, which keeps the pointers valid.
    const std::u16string text = feature.toStdU16String();
    const NotebookWallpaperInfo info = notebookWithFeature(text.c_str());
    // Lines drawing would put below the seventh, in a box tall enough for all of them.
    const int lostWhenDrawn = inkLinesBelow(text.c_str(), 880 + 300, 2000);
    const auto overflow =
        overflowOf(textOverflows(notebookPlacedTexts(info), false, kNotebook), QStringLiteral("卖点 2"));
    // When drawing loses no line, the check must say nothing; the failure message shows whatever
    // it said.
    if (lostWhenDrawn == 0) {
        QVERIFY2(!overflow, qPrintable(overflow ? overflow->problem : QString()));
        return;
    }
    QVERIFY(overflow);
    // The number of lost lines in the check's wording must equal the ink bands drawing puts below
    // the box.
    QCOMPARE(overflow->line(), QStringLiteral("卖点 2：最后 %1 行未显示").arg(lostWhenDrawn));
    // The outline is feature card 1, the second card, which matches the field name it is reported
    // under.
    QCOMPARE(overflow->outline, design::featureCard(1).toAlignedRect());
}

void TestTextFit::shrinkKeepsInkInsideItsBox_data()
{
    QTest::addColumn<QString>("cpu");
    QTest::addColumn<int>("price");
    QTest::addColumn<bool>("fits");
    QTest::newRow("a long CPU") << QStringLiteral("英特尔 酷睿 i9-14900K 二十四核 三十二线程") << 0 << true;
    QTest::newRow("an eight-digit price") << QString() << 12345678 << true;
    // Sixty copies of a wide character still run past the frame at the smallest size allowed, so
    // one line must remain.
    QTest::newRow("far too long for 60 %") << QStringLiteral("国").repeated(60) << 0 << false;
}

void TestTextFit::shrinkKeepsInkInsideItsBox()
{
    QFETCH(QString, cpu);
    QFETCH(int, price);
    QFETCH(bool, fits);
    DesktopWallpaperInfo info;
    info.cpu = cpu;
    info.price = price;
    info.shrinkToFit = true;
    // With shrinking on, textOverflows reports only what still does not fit after shrinking; fits
    // says whether the list should be empty.
    const QList<TextOverflow> left = textOverflows(desktopPlacedTexts(info), true, kDesktop);
    QVERIFY2(left.isEmpty() == fits, qPrintable(left.isEmpty() ? QString() : left.front().line()));
    for (const PlacedText& text : desktopPlacedTexts(info)) {
        // Each placed text's fitted font may not go below the designed size times kSmallestFit,
        // rounded up: if that factor were 0.6, a 30 px text could go no lower than 18 px.
        const TextFitting fitting = fitText(text, true, kDesktop);
        QVERIFY(fitting.font.pixelSize() >= std::ceil(text.size * kSmallestFit));
    }
    // This area is wider than kCpuRow and reaches the picture's right edge, so shrunk ink is
    // caught wherever it lands.
    const QRect cpuInk = desktopInk(info, QRect(1260, kCpuRow.top(), 660, kCpuRow.height()));
    const QRect priceInk = desktopInk(info, kPriceRow);
    if (fits) {
        QCOMPARE(pastRight(cpuInk, kValueRight), 0);
        QCOMPARE(pastRight(priceInk, int(design::kCurrencyMark.left())), 0);
        // Shrinking must keep the CPU ink inside the row's height as well as left of its frame.
        QVERIFY(cpuInk.top() >= kCpuRow.top() && cpuInk.bottom() < kCpuRow.bottom());
    } else {
        // Drawn at 60 %, and still said.
        QCOMPARE(left.size(), 1);
        QVERIFY(left.front().problem.startsWith(QStringLiteral("超出边框")));
    }
}

void TestTextFit::shrinkLeavesFittingTextsAlone()
{
    NotebookWallpaperInfo info;
    // The test stops here if the lookup reports failure, before anything is drawn.
    QVERIFY(lookUpNotebookModel(info));
    info.productName = QStringLiteral("Murello 轻风 14");
    info.cpu = QStringLiteral("酷睿 Ultra 5 125H");
    info.price = 5299.5f;
    QImage designed = blackSurface(kNotebook);
    DrawNotebookText(info, designed, false);
    info.shrinkToFit = true;
    QImage shrunk = blackSurface(kNotebook);
    DrawNotebookText(info, shrunk, false);
    // QImage compares pixel by pixel, so any change in the size or place of a text that already
    // fits makes the two pictures differ.
    QCOMPARE(shrunk, designed);
}

void TestTextFit::undrawableCharactersAreSaid_data()
{
    QTest::addColumn<bool>("feature"); // in a notebook's feature card, else the desktop's CPU row
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("said"); // empty: nothing
    QTest::newRow("plain Chinese") << false << QStringLiteral("英特尔 酷睿 i5-13400 十核") << QString();
    QTest::newRow("Latin symbols") << false << QStringLiteral("Ryzen™ 7 © ½ € é") << QString();
    QTest::newRow("an emoji") << false << QStringLiteral("轻薄😀") << QString();
    QTest::newRow("a flag and a skin tone") << false << QStringLiteral("🇨🇳 👍🏽") << QString();
    // Joiners, soft hyphens, variation selectors, wide spaces, tabs and line separators draw
    // nothing visible, yet must not be reported.
    QTest::newRow("invisible characters")
        << false << QStringLiteral("A\u200DB\u00AD\uFE0F\u3000C\tD\u2028") << QString();
    QTest::newRow("an unassigned character")
        << false << QStringLiteral("i5\u0378") << QStringLiteral("处理器：“\u0378”（U+0378）没有字体能显示");
    // The same character twice is named once.
    QTest::newRow("private use beyond the first plane, twice")
        << false << QString::fromUcs4(U"\U0010FFFD酷睿\U0010FFFD")
        << QString::fromUcs4(U"处理器：“\U0010FFFD”（U+10FFFD）没有字体能显示");
    // Characters are named in the order they first appear in the text.
    QTest::newRow("two, in order") << false << QStringLiteral("\uE000 i5 \u0378")
                                   << QStringLiteral(
                                          "处理器：“\uE000”（U+E000）、“\u0378”（U+0378）没有字体能显示");
    // Five characters: the first three are named and the total is given.
    QTest::newRow("more than are named")
        << false << QStringLiteral("\u0378\u0379\u0380\u0381\u0382")
        << QStringLiteral(
               "处理器：“\u0378”（U+0378）、“\u0379”（U+0379）、“\u0380”（U+0380）等 5 个字符没有字体能显示");
    QTest::newRow("in a feature card") << true << QStringLiteral("续航持久\u0378")
                                       << QStringLiteral("卖点 2：“\u0378”（U+0378）没有字体能显示");
}

void TestTextFit::undrawableCharactersAreSaid()
{
    QFETCH(bool, feature);
    QFETCH(QString, text);
    QFETCH(QString, said);
    // Short enough to fit, so any line is about the characters.
    const std::u16string featureText = text.toStdU16String();
    NotebookWallpaperInfo notebook = notebookWithFeature(featureText.c_str());
    DesktopWallpaperInfo desktop;
    desktop.cpu = text;
    // Each case is checked with shrinking off and on and must give the same answer both times,
    // since shrinking cannot make a missing glyph appear.
    for (const bool shrink : {false, true}) {
        const QList<TextOverflow> overflows =
            feature ? textOverflows(notebookPlacedTexts(notebook), shrink, kNotebook)
                    : textOverflows(desktopPlacedTexts(desktop), shrink, kDesktop);
        if (said.isEmpty()) {
            QVERIFY2(overflows.isEmpty(),
                     qPrintable(overflows.isEmpty() ? QString() : overflows.front().line()));
            continue;
        }
        // All missing characters in one field are gathered into a single line.
        QCOMPARE(overflows.size(), 1);
        QCOMPARE(overflows.front().line(), said);
        // The red frame is round the box the empty boxes are drawn in.
        QCOMPARE(overflows.front().outline,
                 (feature ? design::featureCard(1) : design::valueRow(0)).toAlignedRect());
    }
}

void TestTextFit::emojiAreDrawnInColour_data()
{
    // Emoji that only the colour emoji font the package depends on has; Qt falls back to the first
    // installed face that has a glyph, so others may come out in black and white.
    QTest::addColumn<QString>("emoji");
    QTest::addColumn<float>("size");
    QTest::addColumn<int>("style");
    QTest::newRow("a face, 30 px") << QStringLiteral("🥰") << 30.0f << int(imaging::FontStyleRegular);
    QTest::newRow("a face, 50 px bold") << QStringLiteral("🥰") << 50.0f << int(imaging::FontStyleBold);
    QTest::newRow("a flag") << QStringLiteral("🇨🇳") << 30.0f << int(imaging::FontStyleRegular);
    QTest::newRow("a skin tone") << QStringLiteral("👍🏽") << 30.0f << int(imaging::FontStyleRegular);
}

void TestTextFit::emojiAreDrawnInColour()
{
    QFETCH(QString, emoji);
    QFETCH(float, size);
    QFETCH(int, style);
    // White on black: any pixel whose channels differ has the emoji font's colour, not the pen's.
    QImage picture = blackSurface(QSize(200, 120));
    {
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        imaging::drawString(painter, imaging::CreateTextFont(size, style), emoji, QRectF(20, 20, 0, 0));
    }
    int coloured = 0;
    // White pen on black keeps red, green and blue equal, and so does antialiasing between them;
    // only pixels where the channels differ are counted.
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        coloured += static_cast<int>(std::count_if(line, line + picture.width(), [](QRgb pixel) {
            return qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel);
        }));
    }
    // Most of an emoji's square is colour; an empty box or a black-and-white glyph has none.
    QVERIFY2(
        coloured > size * size / 4,
        qPrintable(QStringLiteral("%1 coloured pixels; is fonts-noto-color-emoji installed?").arg(coloured)));
}

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
