// The notebook wallpaper without a window: prices, the theme table and catalog, and where the
// composition draws each text.
#include "TestSupport.h"
#include "core/catalog/NotebookCatalog.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/text/TextDrawing.h"
#include "core/wallpaper/Composer.h"
#include "core/wallpaper/NotebookWallpaper.h"

#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

using imaging::OutputResult;

namespace {

// Draws only the texts onto a plain 1920 by 1200 grey surface; comparing with a composition of an
// empty record isolates the ink of the fields that were set.
QImage compose(const NotebookWallpaperInfo& info, bool darkText)
{
    QImage dc = testing::greySurface(1920, 1200);
    DrawNotebookText(info, dc, darkText);
    return dc;
}

// Long enough to need several lines in a 400 pixel wide feature box and to run past its 300 pixel
// height.
constexpr char16_t kLongFeature[] = u"这是一段特别长的卖点文字，用来检查方框里的换行：每一行都停在四百像素以"
                                    u"内，超出三百像素高度的部分被裁掉，"
                                    u"绝不会画到方框外面去，也不会盖住旁边的卖点。这是一段特别长的卖点文字，"
                                    u"用来检查方框里的换行：每一行都停在"
                                    u"四百像素以内，超出三百像素高度的部分被裁掉。";

} // namespace

class TestNotebookWallpaper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void price_data();
    void price();
    void priceText_data();
    void priceText();
    void themeTableFallsBackToRowSix();
    void textsStandAtTheirPlaces_data();
    void textsStandAtTheirPlaces();
    void featureTextWrapsInsideItsBox();
    void wrappedFeatureLinesKeepTheDesignSpacing();
    void themeAndColour_data();
    void themeAndColour();
    void unknownModelWritesNothing_data();
    void unknownModelWritesNothing();
};

void TestNotebookWallpaper::price_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("price");
    // Rows cover the parse rules: leading blanks, including a tab and an ideographic space, are
    // skipped, and reading stops at the first character that cannot continue the number.
    QTest::newRow("leading blanks") << QStringLiteral("   4999") << 4999.0f;
    QTest::newRow("fraction") << QStringLiteral("4999.5") << 4999.5f;
    QTest::newRow("unit after") << QStringLiteral("4999元") << 4999.0f;
    // The comma ends the number, so only 1 is read.
    QTest::newRow("comma ends the number") << QStringLiteral("1,299") << 1.0f;
    QTest::newRow("letters") << QStringLiteral("abc") << 0.0f;
    QTest::newRow("empty") << QString() << 0.0f;
    QTest::newRow("exponent e") << QStringLiteral("1e3") << 1000.0f;
    // d and D are accepted as exponent letters as well as e.
    QTest::newRow("exponent d") << QStringLiteral("1d3") << 1000.0f;
    // 25 times ten to the minus 1 gives 2.5.
    QTest::newRow("exponent D with sign") << QStringLiteral("25D-1") << 2.5f;
    QTest::newRow("exponent without digits") << QStringLiteral("7e") << 7.0f;
    // An exponent letter or sign without digits is ignored, and the number before it stands.
    QTest::newRow("exponent sign without digits") << QStringLiteral("7e+") << 7.0f;
    // Full-width digits are not read as digits, so the result is zero.
    QTest::newRow("full-width digits") << QStringLiteral("４９９９") << 0.0f;
    QTest::newRow("negative") << QStringLiteral("-12.5") << -12.5f;
    QTest::newRow("plus") << QStringLiteral("+8") << 8.0f;
    QTest::newRow("point first") << QStringLiteral(".5") << 0.5f;
    QTest::newRow("point last") << QStringLiteral("5.") << 5.0f;
    QTest::newRow("point alone") << QStringLiteral(".") << 0.0f;
    QTest::newRow("tab and ideographic space") << QStringLiteral("\t\u30007") << 7.0f;
    // The nearest single precision value to 12345678.9 is 12345679.
    QTest::newRow("single precision") << QStringLiteral("12345678.9") << 12345679.0f;
    QTest::newRow("beyond 32 bits") << QStringLiteral("3000000000") << 3000000000.0f;
    QTest::newRow("too large") << QStringLiteral("1e400") << std::numeric_limits<float>::infinity();
    QTest::newRow("too large for single precision")
        << QStringLiteral("-1e39") << -std::numeric_limits<float>::infinity();
    QTest::newRow("too small") << QStringLiteral("1e-400") << 0.0f;
    QTest::newRow("no words") << QStringLiteral("inf") << 0.0f;
    // Words such as inf and hexadecimal prefixes give zero instead of a value.
    QTest::newRow("no hexadecimal") << QStringLiteral("0x10") << 0.0f;
}

void TestNotebookWallpaper::price()
{
    QFETCH(QString, text);
    QFETCH(float, price);
    QCOMPARE(parseNotebookPrice(text), price);
}

void TestNotebookWallpaper::priceText_data()
{
    QTest::addColumn<float>("price");
    QTest::addColumn<QString>("shown");
    // Whole prices are shown without decimals and all others with exactly two, followed by the
    // unit.
    QTest::newRow("whole") << 4999.0f << QStringLiteral("4999元");
    QTest::newRow("half") << 4999.5f << QStringLiteral("4999.50元");
    QTest::newRow("cents") << 5999.99f << QStringLiteral("5999.99元");
    // 4999.999 is not whole, so it keeps two decimals and is rounded to 5000.00.
    QTest::newRow("rounds up") << 4999.999f << QStringLiteral("5000.00元");
    QTest::newRow("zero") << 0.0f << QStringLiteral("0元");
    // A tiny price that is not zero still gets two decimals, as 0.00.
    QTest::newRow("tiny") << 0.001f << QStringLiteral("0.00元");
    // This row expects the negative fraction shown without decimals, as -12.
    QTest::newRow("negative fraction") << -12.5f << QStringLiteral("-12元");
    QTest::newRow("beyond 32 bits") << 3000000000.0f << QStringLiteral("3000000000.00元");
    // For a value below the 32-bit range the expected text is the smallest 32-bit integer.
    QTest::newRow("far below") << -3000000000.0f << QStringLiteral("-2147483648元");
    QTest::newRow("single precision") << 12345678.9f << QStringLiteral("12345679元");
}

void TestNotebookWallpaper::priceText()
{
    QFETCH(float, price);
    QFETCH(QString, shown);
    QCOMPARE(notebookPriceText(price), shown);
}

void TestNotebookWallpaper::themeTableFallsBackToRowSix()
{
    // Dark text flags for rows 0 to 7, in order.
    const QList<bool> dark{false, false, true, false, true, true, true, true};
    for (int row = 0; row < 8; ++row) {
        QCOMPARE(NotebookThemeTable(row).backgroundKey.toString(),
                 QStringLiteral("GENERAL_THEME%1").arg(row + 1));
        QCOMPARE(NotebookThemeTable(row).darkText, dark[row]);
    }
    QCOMPARE(NotebookThemeTable(0).name.toString(), QStringLiteral("笔记本主题一"));
    // Any index outside 0 to 7, down to the smallest int, falls back to row 6: the seventh
    // background with dark text.
    for (const int outside : {8, -1, 1000, std::numeric_limits<int>::min()}) {
        QCOMPARE(NotebookThemeTable(outside).backgroundKey.toString(), QStringLiteral("GENERAL_THEME7"));
        QVERIFY(NotebookThemeTable(outside).darkText);
    }
}

void TestNotebookWallpaper::textsStandAtTheirPlaces_data()
{
    // Defines the field, x, y, size and bold columns fetched below, with rows for the fields
    // shared with other wallpapers; the three feature rows are added here.
    testing::addSharedTextPlaces();
    QTest::newRow("feature 1") << QStringLiteral("feature1") << 30 << 880 << 30.0f << false;
    QTest::newRow("feature 2") << QStringLiteral("feature2") << 470 << 880 << 30.0f << false;
    QTest::newRow("feature 3") << QStringLiteral("feature3") << 910 << 880 << 30.0f << false;
}

void TestNotebookWallpaper::textsStandAtTheirPlaces()
{
    QFETCH(QString, field);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(float, size);
    QFETCH(bool, bold);
    static constexpr char16_t kFeature[] = u"轻至一点二公斤";
    // Feature fields get a short feature text, and every other field a short specification text.
    const QString text = field.startsWith(QLatin1String("feature")) ? QString::fromUtf16(kFeature)
                                                                    : QStringLiteral("锐龙 高性能 2.5K屏");
    NotebookWallpaperInfo info;
    if (field == QLatin1String("feature1")) {
        info.featureLine1 = text;
    } else if (field == QLatin1String("feature2")) {
        info.featureLine2 = text;
    } else if (field == QLatin1String("feature3")) {
        info.featureLine3 = text;
    } else {
        QString* const slot = testing::sharedTextField(info, field);
        QVERIFY(slot != nullptr);
        *slot = text;
    }
    // Dark text is drawn in both compositions, so the difference is exactly the ink of the one
    // field set.
    const QRect ink = testing::differingArea(compose(info, true), compose(NotebookWallpaperInfo(), true));
    const QRect expected = testing::expectedInk(text, x, y, size, bold);
    const QString problem = testing::inkPlacementProblem(ink, expected);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The ink must begin no more than a quarter of the font size below y; for a 30 pixel feature
    // at 880 that is 880 to 887.5.
    QVERIFY(ink.top() >= y && ink.top() <= y + size / 4);
}

void TestNotebookWallpaper::featureTextWrapsInsideItsBox()
{
    NotebookWallpaperInfo info;
    info.featureLine2 = QString::fromUtf16(kLongFeature);
    const QImage drawn = compose(info, false);
    const QRect ink = testing::differingArea(drawn, compose(NotebookWallpaperInfo(), false));
    // Inside 470..870 across; several lines down to the box's bottom, and nothing below it.
    QVERIFY(ink.left() >= 470 && ink.right() < 870);
    QVERIFY(ink.top() >= 880);
    QVERIFY2(ink.bottom() <= 1179 && ink.bottom() > 1100, qPrintable(QString::number(ink.bottom())));
    // The light theme draws white, so white pixels in the middle band show that a line was drawn
    // there.
    QVERIFY(testing::countColour(drawn, QRect(470, 1000, 400, 100), qRgb(255, 255, 255)) > 100);

    // A short text stays on one line.
    NotebookWallpaperInfo shortText;
    static constexpr char16_t kShort[] = u"十四英寸高色域屏幕";
    shortText.featureLine3 = QString::fromUtf16(kShort);
    const QRect line =
        testing::differingArea(compose(shortText, false), compose(NotebookWallpaperInfo(), false));
    // Under 40 pixels is a single line at a 30 pixel size.
    QVERIFY(line.height() < 40);
}

void TestNotebookWallpaper::wrappedFeatureLinesKeepTheDesignSpacing()
{
    // One glyph over and over: every line's ink starts on the same row of its own line.
    NotebookWallpaperInfo info;
    // One glyph repeated 100 times is enough to fill every line of the first box.
    const QString repeated = QStringLiteral("口").repeated(100);
    info.featureLine1 = repeated;
    const QImage drawn = compose(info, false);
    const QImage blank = compose(NotebookWallpaperInfo(), false);
    QList<int> lineTops;
    bool inLine = false;
    // Scans each row of the first box, 400 pixels wide from x 30; a row with ink after a row
    // without ink starts a new line.
    for (int y = 880; y < 1180; ++y) {
        const bool ink =
            !testing::differingArea(drawn.copy(30, y, 400, 1), blank.copy(30, y, 400, 1)).isEmpty();
        if (ink && !inLine) {
            lineTops << y;
        }
        inLine = ink;
    }
    // The design face's 2703 units per 2048 of a 30 px face: 39.6 px, so eight lines start in the
    // 300 px box where the fallback face's own spacing (about 44 px) fits seven.
    QCOMPARE(lineTops.size(), 8);
    for (qsizetype i = 1; i < lineTops.size(); ++i) {
        const int step = lineTops[i] - lineTops[i - 1];
        QVERIFY2(step == 39 || step == 40, qPrintable(QString::number(step)));
    }
}

void TestNotebookWallpaper::themeAndColour_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("dark");
    // Rows 0 to 7 use their own backgrounds; 8 and -1 expect the fallback to row 6.
    const QList<bool> dark{false, false, true, false, true, true, true, true};
    for (int theme = 0; theme < 8; ++theme) {
        QTest::addRow("theme %d", theme)
            << theme << QStringLiteral("GENERAL_THEME%1").arg(theme + 1) << dark[theme];
    }
    QTest::newRow("theme 8") << 8 << QStringLiteral("GENERAL_THEME7") << true;
    QTest::newRow("theme -1") << -1 << QStringLiteral("GENERAL_THEME7") << true;
}

void TestNotebookWallpaper::themeAndColour()
{
    QFETCH(int, theme);
    QFETCH(QString, key);
    QFETCH(bool, dark);
    QTemporaryDir dir;
    testing::FakeOutputServices services;
    NotebookWallpaperInfo info;
    info.themeIndex = theme;
    info.modelIndex = 3;
    info.productName = QStringLiteral("Murello 轻风 14");
    QStringList keys;
    // Records every background key requested and hands back plain grey, so the check below shows
    // that only the theme's own background was loaded.
    const auto loader = [&keys](QStringView requested) {
        keys << requested.toString();
        return testing::greySurface(1920, 1200);
    };
    const QString file = dir.filePath(QStringLiteral("out.png"));
    // Rendering also fills the feature lines into the record from catalog entry 3, which is
    // checked below.
    QCOMPARE(RenderNotebookWallpaper(services, &info, file, loader), OutputResult::Written);
    QCOMPARE(keys, QStringList{key});
    QCOMPARE(info.featureLine1, QString::fromUtf16(NotebookModelCatalog(3)->featureLine1));
    QCOMPARE(info.featureLine3, QString::fromUtf16(NotebookModelCatalog(3)->featureLine3));
    const QImage written(file);
    QCOMPARE(written.size(), QSize(1920, 1200));
    const QRect ink = testing::differingArea(written, testing::greySurface(1920, 1200));
    QVERIFY(ink.bottom() > 880); // the feature lines are there
    // Dark themes draw black text and light themes white: more than 300 pixels of the text colour.
    QVERIFY(testing::countColour(written, ink, dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) > 300);
    // No pixel of the opposite pure colour appears in the ink area.
    QCOMPARE(testing::countColour(written, ink, dark ? qRgb(255, 255, 255) : qRgb(0, 0, 0)), 0);
}

void TestNotebookWallpaper::unknownModelWritesNothing_data()
{
    QTest::addColumn<int>("model");
    // 55 is one past the last of the 55 models, and -1 is below the first.
    QTest::newRow("55") << 55;
    QTest::newRow("-1") << -1;
}

void TestNotebookWallpaper::unknownModelWritesNothing()
{
    QFETCH(int, model);
    QTemporaryDir dir;
    testing::FakeOutputServices services;
    NotebookWallpaperInfo info;
    info.modelIndex = model;
    int loads = 0;
    const auto loader = [&loads](QStringView) {
        ++loads;
        return testing::greySurface(1920, 1200);
    };
    const QString file = dir.filePath(QStringLiteral("out.png"));
    // An unknown model, an empty file path and a null record each give NotWritten.
    QCOMPARE(RenderNotebookWallpaper(services, &info, file, loader), OutputResult::NotWritten);
    QCOMPARE(RenderNotebookWallpaper(services, &info, QString(), loader), OutputResult::NotWritten);
    QCOMPARE(RenderNotebookWallpaper(services, nullptr, file, loader), OutputResult::NotWritten);
    // None of the three calls loads a background, writes a file, opens a save dialog or shows a
    // message.
    QCOMPARE(loads, 0);
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(services.saveDialogs, 0);
    QCOMPARE(services.messageCount(), 0);
    // The feature lines stay null, so nothing from the catalog reached the record.
    QVERIFY(info.featureLine1.isNull());
}

QTEST_MAIN(TestNotebookWallpaper)
#include "tst_notebookwallpaper.moc"
