// The desktop wallpaper without a window: product names, prices, the theme table and where the
// composition draws each text.
#include "TestSupport.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/page/Stage.h"
#include "core/page/TextBoxes.h"
#include "core/text/TextDrawing.h"
#include "core/wallpaper/Composer.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookWallpaper.h"
#include "core/wallpaper/WallpaperSize.h"
#include "tools/SampleRecords.h"

#include <QTemporaryDir>
#include <QtTest>

using imaging::OutputResult;

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// Draws the desktop texts straight onto a grey surface at the 1920x1080 design size, with no
// services or file involved. Two such drawings that differ in one field can be diffed to find
// where that field's text lands.
QImage compose(const DesktopWallpaperInfo& info, bool darkText)
{
    QImage dc = testing::greySurface(1920, 1080);
    DrawDesktopText(info, dc, darkText);
    return dc;
}

QString repeated(const QString& text, int count)
{
    return text.repeated(count);
}

} // namespace

// Each slot named X_data fills a table whose columns X reads back with QFETCH. Qt Test then runs X
// once per row, with that row's values.
class TestDesktopWallpaper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void productName_data();
    void productName();
    void price_data();
    void price();
    void themeTable();
    void textsStandAtTheirPlaces_data();
    void textsStandAtTheirPlaces();
    void textColourFollowsTheTheme_data();
    void textColourFollowsTheTheme();
    void emptyFieldLeavesItsBoxEmpty();
    void longValueRunsOffTheEdge();
    void networkCardIsDrawnNowhere();
    void missingThemeOrBackgroundWritesNothing_data();
    void missingThemeOrBackgroundWritesNothing();
    void transparentBackgroundLiesOnBlack();
    void sizesAreReadOrRefused_data();
    void sizesAreReadOrRefused();
    void theDesignStandsWholeOnEveryShape_data();
    void theDesignStandsWholeOnEveryShape();
    void textsStayInTheirBoxesAtEverySize_data();
    void textsStayInTheirBoxesAtEverySize();
};

// BuildProductName joins series and model with one blank and cuts the joined text to 259 UTF-16
// units. Only after that does it apply the cut rule. A hyphen anywhere ends the name before a
// parenthesis does. A plus or an opening parenthesis also ends it. A parenthesis cut keeps the
// blank before it. Full-width lookalikes never cut.
void TestDesktopWallpaper::productName_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    QTest::newRow("hyphen wins over an earlier parenthesis")
        << QStringLiteral("AB(C)") << QStringLiteral("D-E") << QStringLiteral("AB(C) D");
    QTest::newRow("plus") << QStringLiteral("AB") << QStringLiteral("X1+Y") << QStringLiteral("AB X1");
    QTest::newRow("parenthesis keeps the blank before it")
        << QStringLiteral("AB") << QStringLiteral("X1 (Y)") << QStringLiteral("AB X1 ");
    QTest::newRow("no cut") << QStringLiteral("天逸") << QStringLiteral("510S")
                            << QStringLiteral("天逸 510S");
    QTest::newRow("empty series") << QString() << QStringLiteral("M") << QStringLiteral(" M");
    QTest::newRow("both empty") << QString() << QString() << QStringLiteral(" ");
    // The hyphen is the first character of the joined text, so the cut leaves nothing at all, not
    // even the joining blank.
    QTest::newRow("hyphen in the series") << QStringLiteral("-AB") << QStringLiteral("C") << QString();
    QTest::newRow("full-width forms do not cut")
        << QStringLiteral("天逸－510") << QStringLiteral("＋（Ｓ）") << QStringLiteral("天逸－510 ＋（Ｓ）");
    // The joined text is 300 letters, a blank and "-x", 303 units in all. Cut to 259 it is only
    // letters, so no hyphen is left to cut at.
    QTest::newRow("long series is read as its first 259")
        << repeated(QStringLiteral("a"), 300) << QStringLiteral("-x") << repeated(QStringLiteral("a"), 259);
    // The joined text is 200 + 1 + 60 + 2 = 263 units. The first 259 units end after 58 letters b,
    // which drops the hyphen, so no second cut happens.
    QTest::newRow("joined text cut to 259 before the cut rule")
        << repeated(QStringLiteral("a"), 200) << (repeated(QStringLiteral("b"), 60) + QStringLiteral("-c"))
        << (repeated(QStringLiteral("a"), 200) + QStringLiteral(" ") + repeated(QStringLiteral("b"), 58));
    // The emoji's two surrogates sit at units 258 and 259. Keeping 259 units would leave a lone
    // high surrogate, so the expected name stops at 258 units, ending with the blank.
    QTest::newRow("a cut never splits a surrogate pair")
        << repeated(QStringLiteral("a"), 257) << QStringLiteral("😀b")
        << (repeated(QStringLiteral("a"), 257) + QStringLiteral(" "));
}

void TestDesktopWallpaper::productName()
{
    QFETCH(QString, series);
    QFETCH(QString, model);
    QFETCH(QString, name);
    const QString built = BuildProductName(series, model);
    QCOMPARE(built, name);
    // The 259-unit bound is checked on every row, not only on the long ones.
    QVERIFY(built.size() <= 259);
}

// parseDesktopPrice skips leading whitespace, including the ideographic space and tab. It reads
// one optional sign and then any Unicode decimal digits, stopping at the first non-digit. No
// digits gives 0, and values past the int range clamp to its limits. desktopPriceText writes the
// int in ASCII digits with the unit after.
void TestDesktopWallpaper::price_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("price");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QStringLiteral("4999") << 4999 << QStringLiteral("4999元");
    QTest::newRow("blank and minus") << QStringLiteral(" -5") << -5 << QStringLiteral("-5元");
    QTest::newRow("plus") << QStringLiteral("+12") << 12 << QStringLiteral("12元");
    QTest::newRow("letters") << QStringLiteral("abc") << 0 << QStringLiteral("0元");
    QTest::newRow("empty") << QString() << 0 << QStringLiteral("0元");
    QTest::newRow("unit after") << QStringLiteral("99元") << 99 << QStringLiteral("99元");
    QTest::newRow("full-width digits") << QStringLiteral("１２") << 12 << QStringLiteral("12元");
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0664\u0669") << 49 << QStringLiteral("49元");
    QTest::newRow("ideographic space first") << QStringLiteral("\u3000\t88") << 88 << QStringLiteral("88元");
    QTest::newRow("fraction dropped") << QStringLiteral("12.5") << 12 << QStringLiteral("12元");
    // The comma is a non-digit, so reading stops after the "1" and the 299 is lost.
    QTest::newRow("grouping ends the number") << QStringLiteral("1,299") << 1 << QStringLiteral("1元");
    QTest::newRow("sign alone") << QStringLiteral("-") << 0 << QStringLiteral("0元");
    // The sign must be followed at once by a digit. A blank after it leaves no number, so the
    // result is 0.
    QTest::newRow("blank between sign and digits") << QStringLiteral("- 5") << 0 << QStringLiteral("0元");
    QTest::newRow("largest") << QStringLiteral("2147483647") << 2147483647 << QStringLiteral("2147483647元");
    // Eleven nines clamp to INT_MAX rather than wrapping around.
    QTest::newRow("eleven nines") << QStringLiteral("99999999999") << 2147483647
                                  << QStringLiteral("2147483647元");
    // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in an int
    // before negation.
    QTest::newRow("smallest") << QStringLiteral("-2147483648") << int(-2147483647 - 1)
                              << QStringLiteral("-2147483648元");
    QTest::newRow("far below") << QStringLiteral("-99999999999999999999999") << int(-2147483647 - 1)
                               << QStringLiteral("-2147483648元");
}

void TestDesktopWallpaper::price()
{
    QFETCH(QString, text);
    QFETCH(int, price);
    QFETCH(QString, shown);
    QCOMPARE(parseDesktopPrice(text), price);
    QCOMPARE(desktopPriceText(price), shown);
}

// The table has six rows at indices 0 to 5. Background keys count from one, DESKTOP_THEME1 to
// DESKTOP_THEME6. Only rows 3 and 5 ask for dark text. Any index outside 0 to 5 gives an empty
// result rather than a row.
void TestDesktopWallpaper::themeTable()
{
    const QList<bool> dark{false, false, false, true, false, true};
    for (int row = 0; row < 6; ++row) {
        const auto theme = DesktopThemeTable(row);
        QVERIFY(theme);
        QCOMPARE(theme->backgroundKey.toString(), QStringLiteral("DESKTOP_THEME%1").arg(row + 1));
        QCOMPARE(theme->darkText, dark[row]);
    }
    QCOMPARE(DesktopThemeTable(0)->name.toString(), QStringLiteral("桌面主题一"));
    QCOMPARE(DesktopThemeTable(5)->name.toString(), QStringLiteral("桌面主题六"));
    QVERIFY(!DesktopThemeTable(6));
    QVERIFY(!DesktopThemeTable(-1));
}

void TestDesktopWallpaper::textsStandAtTheirPlaces_data()
{
    testing::addSharedTextPlaces();
    // Adds a price row to the shared rows: drawn at 1270,725, 40 px and bold.
    QTest::newRow("price") << QStringLiteral("price") << 1270 << 725 << 40.0f << true;
}

void TestDesktopWallpaper::textsStandAtTheirPlaces()
{
    QFETCH(QString, field);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(float, size);
    QFETCH(bool, bold);
    // Each text is found as what changes when only that field is filled in.
    const QString text = QStringLiteral("酷睿 i7-13700H 高清");
    DesktopWallpaperInfo info;
    DesktopWallpaperInfo empty;
    QString drawn = text;
    if (field == QLatin1String("price")) {
        // The empty drawing also carries a price, so both images draw the price text.
        info.price = 88888888;
        empty.price = 1;
        // The expected ink is measured from the very string the wallpaper draws, not from the raw
        // number.
        drawn = desktopPriceText(info.price);
    } else {
        // sharedTextField returns the QString member named by the row, or null for a name it does
        // not know. An unknown row then fails here instead of comparing two identical images.
        QString* const slot = testing::sharedTextField(info, field);
        QVERIFY(slot != nullptr);
        *slot = text;
    }
    const QImage with = compose(info, false);
    // differingArea is the bounding box of the pixels that differ between the two drawings.
    const QRect ink = testing::differingArea(with, compose(empty, false));
    // expectedInk measures where the same text, size and weight would ink when laid out at x,y.
    // inkPlacementProblem returns an empty string when the found box agrees with it, and a
    // description otherwise.
    const QRect expected = testing::expectedInk(drawn, x, y, size, bold);
    const QString problem = testing::inkPlacementProblem(ink, expected);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The layout position is the top-left of the text: ink starts at or just after it.
    QVERIFY(ink.left() >= x - 1 && ink.left() <= x + 6);
    // For the 40 px price this lets the top of the ink fall anywhere from 725 to 735.
    QVERIFY(ink.top() >= y && ink.top() <= y + size / 4);
    if (field == QLatin1String("price")) {
        return; // the price's left digits are the same in both
    }
    // The found ink may differ from the measured ink height by at most 2 px.
    QVERIFY(std::abs(ink.height() - expected.height()) <= 2);
}

void TestDesktopWallpaper::textColourFollowsTheTheme_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("dark");
    for (int theme = 0; theme < 6; ++theme) {
        // Dark text only for themes 3 and 5, matching the table.
        QTest::addRow("theme %d", theme) << theme << (theme == 3 || theme == 5);
    }
}

// This runs the full render to a real PNG. It checks that the render asks for exactly one
// background, by the one-based key of its theme. It checks that the written file keeps the
// 1920x1080 size. The text must be drawn in the theme's colour only, and no message may reach the
// user.
void TestDesktopWallpaper::textColourFollowsTheTheme()
{
    QFETCH(int, theme);
    QFETCH(bool, dark);
    QTemporaryDir dir;
    DesktopWallpaperInfo info;
    info.themeIndex = theme;
    info.productName = QStringLiteral("Murello 家悦 S5");
    info.cpu = QStringLiteral("八核处理器");
    testing::FakeOutputServices services;
    const QString file = dir.filePath(QStringLiteral("out.png"));
    QStringList keys;
    // The loader records every key it is asked for. This proves both the single load and that the
    // key follows themeIndex.
    const auto loader = [&keys](QStringView key) {
        keys << key.toString();
        return testing::greySurface(1920, 1080);
    };
    QCOMPARE(RenderDesktopWallpaper(services, &info, file, loader), OutputResult::Written);
    QCOMPARE(keys, QStringList{QStringLiteral("DESKTOP_THEME%1").arg(theme + 1)});
    const QImage written(file);
    QCOMPARE(written.size(), QSize(1920, 1080));
    const QRect ink = testing::differingArea(written, testing::greySurface(1920, 1080));
    const QRgb colour = dark ? kBlack : kWhite;
    // Solid in the strokes' core, and never the other colour.
    QVERIFY(testing::countColour(written, ink, colour) > 200);
    QCOMPARE(testing::countColour(written, ink, dark ? kWhite : kBlack), 0);
    QCOMPARE(services.messageCount(), 0);
}

void TestDesktopWallpaper::emptyFieldLeavesItsBoxEmpty()
{
    DesktopWallpaperInfo full;
    full.productName = QStringLiteral("家悦");
    full.cpu = QStringLiteral("处理器");
    full.display = QStringLiteral("显示器");
    full.graphics = QStringLiteral("显卡");
    full.disk = QStringLiteral("硬盘");
    full.memory = QStringLiteral("内存");
    full.os = QStringLiteral("系统");
    // This copy differs from full in the disk field only, so every changed pixel belongs to the
    // disk's line.
    DesktopWallpaperInfo withoutDisk = full;
    withoutDisk.disk.clear();
    const QRect changed = testing::differingArea(compose(full, true), compose(withoutDisk, true));
    // Only the disk's line changes; everything else stays where it was.
    QVERIFY(changed.top() >= 454 && changed.bottom() < 454 + 45);
    QVERIFY(changed.left() >= 1329);

    // A single blank shows nothing.
    DesktopWallpaperInfo blank;
    blank.productName = QStringLiteral(" ");
    // A value of one blank draws exactly what an empty value draws.
    QCOMPARE(compose(blank, false), compose(DesktopWallpaperInfo(), false));
}

void TestDesktopWallpaper::longValueRunsOffTheEdge()
{
    DesktopWallpaperInfo info;
    // The phrase is nine units long, so 28 repeats make 252 units, under the 259 bound. The
    // left(259) leaves the value unchanged.
    info.os = QStringLiteral("超长的操作系统名称").repeated(28).left(259);
    const QRect ink = testing::differingArea(compose(info, false), compose(DesktopWallpaperInfo(), false));
    // Column 1919 is the last one on the 1920-wide surface, so the text is drawn out to the edge
    // and cut off there, not shrunk.
    QCOMPARE(ink.right(), 1919);
    QVERIFY(ink.top() >= 620 && ink.bottom() < 620 + 45); // one line, not wrapped
}

void TestDesktopWallpaper::networkCardIsDrawnNowhere()
{
    DesktopWallpaperInfo info;
    info.networkCard = QStringLiteral("千兆网卡");
    // Both images must match pixel for pixel, so filling networkCard changes no pixel.
    QCOMPARE(compose(info, false), compose(DesktopWallpaperInfo(), false));
}

// Two rows use theme indices outside the table. The third has a valid theme whose loader returns a
// null image.
void TestDesktopWallpaper::missingThemeOrBackgroundWritesNothing_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("background");
    QTest::newRow("theme 6") << 6 << true;
    QTest::newRow("theme -1") << -1 << true;
    QTest::newRow("background missing") << 0 << false;
}

// Each of the three calls must return NotWritten: one with a bad theme or missing background, one
// with an empty path, and one with null info. None may create the file, open a save dialog or show
// a message, so every refusal is silent.
void TestDesktopWallpaper::missingThemeOrBackgroundWritesNothing()
{
    QFETCH(int, theme);
    QFETCH(bool, background);
    QTemporaryDir dir;
    testing::FakeOutputServices services;
    DesktopWallpaperInfo info;
    info.themeIndex = theme;
    int loads = 0;
    const auto loader = [&](QStringView) {
        ++loads;
        return background ? testing::greySurface(1920, 1080) : QImage();
    };
    const QString file = dir.filePath(QStringLiteral("out.png"));
    QCOMPARE(RenderDesktopWallpaper(services, &info, file, loader), OutputResult::NotWritten);
    QCOMPARE(RenderDesktopWallpaper(services, &info, QString(), loader), OutputResult::NotWritten);
    QCOMPARE(RenderDesktopWallpaper(services, nullptr, file, loader), OutputResult::NotWritten);
    // Whether a call runs the loader cannot depend on what the loader returns. The rows with a
    // background see no loads, so the null-info call never loads, and neither does a bad theme. In
    // the missing-background row, that leaves the two calls with a valid theme, the file call and
    // the empty-path call, each loading once.
    QCOMPARE(loads, background ? 0 : 2);
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(services.saveDialogs, 0);
    QCOMPARE(services.messageCount(), 0);
}

void TestDesktopWallpaper::transparentBackgroundLiesOnBlack()
{
    QImage background(64, 32, QImage::Format_ARGB32);
    background.fill(Qt::transparent);
    // compositionSurface turns an ARGB background into an opaque RGB32 surface. A fully
    // transparent pixel comes out black, not white or grey.
    const QImage surface = compositionSurface(background);
    QCOMPARE(surface.format(), QImage::Format_RGB32);
    QCOMPARE(surface.pixel(10, 10), kBlack | 0xFF000000);
}

// A screen's size as staff or a sheet write it, or what is allowed.
void TestDesktopWallpaper::sizesAreReadOrRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("error");
    // The separator may be x, X or ×, and surrounding blanks are trimmed. Landscape sizes must lie
    // within width 1024 to 7680 and height 600 to 4320.
    QTest::newRow("x") << QStringLiteral("2560x1600") << QSize(2560, 1600) << QString();
    QTest::newRow("times sign, blanks") << QStringLiteral(" 3840 × 2160 ") << QSize(3840, 2160) << QString();
    QTest::newRow("the smallest") << QStringLiteral("1024X600") << QSize(1024, 600) << QString();
    QTest::newRow("4:3") << QStringLiteral("1600x1200") << QSize(1600, 1200) << QString();
    QTest::newRow("32:9") << QStringLiteral("5120x1440") << QSize(5120, 1440) << QString();
    QTest::newRow("8K") << QStringLiteral("7680x4320") << QSize(7680, 4320) << QString();
    // A text that does not parse as width and height is refused with an error quoting it and the
    // expected form.
    QTest::newRow("malformed") << QStringLiteral("2560,1600") << QSize()
                               << QStringLiteral("“2560,1600”不是尺寸：请写成“宽x高”，例如 2560x1600");
    // The refusal message quotes the size with × and the landscape bounds.
    QTest::newRow("too small") << QStringLiteral("800x600") << QSize()
                               << QStringLiteral(
                                      "尺寸 800×600 超出范围：宽 1024 到 7680、高 600 到 4320 像素");
    QTest::newRow("past 8K") << QStringLiteral("15360x8640") << QSize()
                             << QStringLiteral(
                                    "尺寸 15360×8640 超出范围：宽 1024 到 7680、高 600 到 4320 像素");
    // Portrait screens, a landscape range turned on its side: a rotated monitor, signage.
    QTest::newRow("portrait 9:16") << QStringLiteral("1080x1920") << QSize(1080, 1920) << QString();
    QTest::newRow("portrait 10:16") << QStringLiteral("1200×1920") << QSize(1200, 1920) << QString();
    QTest::newRow("portrait 3:4") << QStringLiteral("1200x1600") << QSize(1200, 1600) << QString();
    QTest::newRow("portrait 9:32") << QStringLiteral("1080x3840") << QSize(1080, 3840) << QString();
    QTest::newRow("the smallest portrait") << QStringLiteral("600x1024") << QSize(600, 1024) << QString();
    QTest::newRow("8K portrait") << QStringLiteral("4320x7680") << QSize(4320, 7680) << QString();
    // Portrait bounds are the landscape ones swapped: width 600 to 4320, height 1024 to 7680.
    QTest::newRow("portrait too narrow")
        << QStringLiteral("480x1024") << QSize()
        << QStringLiteral("尺寸 480×1024 超出范围：竖屏宽 600 到 4320、高 1024 到 7680 像素");
    QTest::newRow("portrait too short")
        << QStringLiteral("600x1000") << QSize()
        << QStringLiteral("尺寸 600×1000 超出范围：竖屏宽 600 到 4320、高 1024 到 7680 像素");
    QTest::newRow("portrait past 8K")
        << QStringLiteral("4320x8640") << QSize()
        << QStringLiteral("尺寸 4320×8640 超出范围：竖屏宽 600 到 4320、高 1024 到 7680 像素");
    const QString shapes = QStringLiteral("的宽高比不在横屏 4:3 到 32:9、竖屏 3:4 到 9:32 之间");
    // 1280/1024 = 1.25, below 4:3 ≈ 1.333, so this is refused for its shape even though both sides
    // are in range. A square fits neither the landscape nor the portrait band.
    QTest::newRow("squarer than 4:3")
        << QStringLiteral("1280x1024") << QSize() << QStringLiteral("尺寸 1280×1024 ") + shapes;
    QTest::newRow("square") << QStringLiteral("1200x1200") << QSize()
                            << QStringLiteral("尺寸 1200×1200 ") + shapes;
    QTest::newRow("squarer than 3:4")
        << QStringLiteral("1024x1280") << QSize() << QStringLiteral("尺寸 1024×1280 ") + shapes;
    // 7680/1080 ≈ 7.1, past 32:9 ≈ 3.56. Likewise 1080/7680 ≈ 0.14 is below 9:32 ≈ 0.28.
    QTest::newRow("wider than 32:9") << QStringLiteral("7680x1080") << QSize()
                                     << QStringLiteral("尺寸 7680×1080 ") + shapes;
    QTest::newRow("narrower than 9:32")
        << QStringLiteral("1080x7680") << QSize() << QStringLiteral("尺寸 1080×7680 ") + shapes;
}

void TestDesktopWallpaper::sizesAreReadOrRefused()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QFETCH(QString, error);
    const SizeReading reading = readWallpaperSize(text);
    // size is optional. value_or(QSize()) turns a refusal into the invalid QSize the rows use, and
    // on success the error must be empty.
    QCOMPARE(reading.size.value_or(QSize()), size);
    QCOMPARE(reading.error, error);
}

// Scaled as a whole and never cut: every part of the design lands inside the wallpaper, against the
// sides it is held to, at one scale on both axes.
void TestDesktopWallpaper::theDesignStandsWholeOnEveryShape_data()
{
    // The scale is the smaller of width/1920 and height/1080, so the whole design fits. For
    // 3440x1440, 3440/1920 ≈ 1.79 but 1440/1080 ≈ 1.33, so height decides. For 1600x1200,
    // 1600/1920 ≈ 0.83 wins over 1200/1080 ≈ 1.11.
    QTest::addColumn<QSize>("wallpaper");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("design size") << QSize(1920, 1080) << 1.0;
    QTest::newRow("4K") << QSize(3840, 2160) << 2.0;
    QTest::newRow("16:10") << QSize(2560, 1600) << 2560.0 / 1920;
    QTest::newRow("3:2") << QSize(3000, 2000) << 3000.0 / 1920;
    QTest::newRow("21:9") << QSize(3440, 1440) << 1440.0 / 1080;
    QTest::newRow("32:9") << QSize(5120, 1440) << 1440.0 / 1080;
    QTest::newRow("4:3") << QSize(1600, 1200) << 1600.0 / 1920;
    QTest::newRow("1366 x 768") << QSize(1366, 768) << 768.0 / 1080;
    QTest::newRow("8K") << QSize(7680, 4320) << 4.0;
}

void TestDesktopWallpaper::theDesignStandsWholeOnEveryShape()
{
    QFETCH(QSize, wallpaper);
    QFETCH(qreal, scale);
    const QSize design(1920, 1080);
    const Stage stage(design, wallpaper);
    QCOMPARE(stage.scale(), scale);
    const QRectF whole(QPointF(0, 0), QSizeF(design));
    // All nine anchor pairs are checked. Start, Middle and End on each axis choose which sides the
    // scaled design is pushed against.
    for (const Side horizontal : {Side::Start, Side::Middle, Side::End}) {
        for (const Side vertical : {Side::Start, Side::Middle, Side::End}) {
            const QTransform placing = stage.placing({horizontal, vertical});
            // The transform must be affine with equal x and y scale and no m12 term, so the design
            // is scaled evenly and not skewed.
            QVERIFY(placing.isAffine() && placing.m11() == placing.m22() && placing.m12() == 0);
            const QRectF placed = placing.mapRect(whole);
            // The 1e-9 slack absorbs floating error in scale × 1920 and scale × 1080.
            QVERIFY2(placed.left() >= 0 && placed.top() >= 0 && placed.right() <= wallpaper.width() + 1e-9 &&
                         placed.bottom() <= wallpaper.height() + 1e-9,
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(placed.left())
                                    .arg(placed.top())
                                    .arg(placed.width())
                                    .arg(placed.height())));
            // Against its sides: to within the pixel the move is rounded to.
            if (horizontal == Side::End) {
                QVERIFY(wallpaper.width() - placed.right() < 1);
            }
            if (vertical == Side::End) {
                QVERIFY(wallpaper.height() - placed.bottom() < 1);
            }
            if (stage.isDesignSize()) {
                // At design size every anchor must give the identity, so the composition matches
                // the unscaled drawing exactly.
                QVERIFY(placing.isIdentity());
            }
        }
    }
}

// At every size and shape, each page's texts are drawn at the wallpaper's own pixels inside the
// boxes the design gives them, placed with their part of the layout; nothing falls elsewhere.
void TestDesktopWallpaper::textsStayInTheirBoxesAtEverySize_data()
{
    QTest::addColumn<bool>("notebook");
    QTest::addColumn<QSize>("size");
    // Both pages are tried at ten sizes. These include two portrait shapes, where the design is
    // much narrower than the wallpaper.
    for (const bool notebook : {false, true}) {
        const char* const page = notebook ? "notebook" : "desktop";
        for (const QSize size :
             {QSize(3840, 2160), QSize(2560, 1600), QSize(3000, 2000), QSize(3440, 1440), QSize(5120, 1440),
              QSize(1600, 1200), QSize(1366, 768), QSize(7680, 4320), QSize(1080, 1920), QSize(768, 1366)}) {
            QTest::addRow("%s %dx%d", page, size.width(), size.height()) << notebook << size;
        }
    }
}

void TestDesktopWallpaper::textsStayInTheirBoxesAtEverySize()
{
    QFETCH(bool, notebook);
    QFETCH(QSize, size);
    // Desktop and notebook pages use different design heights: 1080 and 1200.
    const QSize design(1920, notebook ? 1200 : 1080);
    const QRgb grey = qRgb(128, 128, 128);
    // A uniform grey background at design size, so any pixel not exactly grey after composing is
    // ink.
    const BackgroundLoader plain = [&](QStringView) {
        QImage picture(design, QImage::Format_RGB32);
        picture.fill(grey);
        return picture;
    };
    const Stage stage(design, size);
    QList<QRectF> allowed;
    const auto allow = [&](const QList<PlacedText>& texts, Anchor anchor) {
        for (const PlacedText& text : texts) {
            // Each text box is mapped through the transform of its own anchor and grown by 2 px on
            // every side. This covers anti-aliasing that spills just past the box.
            allowed << stage.placing(anchor).mapRect(text.box).adjusted(-2, -2, 2, 2);
        }
    };
    QImage wallpaper;
    if (notebook) {
        NotebookWallpaperInfo info = samples::notebookRecord();
        wallpaper = composeNotebookWallpaperAt(info, size, plain);
        const QList<PlacedText> texts = notebookPlacedTexts(info);
        // On the notebook page the last three placed texts follow the cards anchor; all earlier
        // ones follow the column anchor.
        allow(texts.mid(0, texts.size() - 3), design::kColumnAnchor);
        allow(texts.mid(texts.size() - 3), design::kCardsAnchor);
    } else {
        const DesktopWallpaperInfo info = samples::desktopRecord();
        wallpaper = composeDesktopWallpaperAt(info, size, plain);
        allow(desktopPlacedTexts(info), design::kColumnAnchor);
    }
    QCOMPARE(wallpaper.size(), size);
    qint64 ink = 0;
    for (int y = 0; y < wallpaper.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(wallpaper.constScanLine(y));
        for (int x = 0; x < wallpaper.width(); ++x) {
            // Alpha is masked off so only colour decides. Anti-aliased edge pixels count as ink
            // too.
            if ((line[x] & 0xFFFFFF) == (grey & 0xFFFFFF)) {
                continue;
            }
            ++ink;
            // The pixel's centre is tested, so a pixel that only touches a box edge does not count
            // as inside.
            const QPointF at(x + 0.5, y + 0.5);
            if (std::none_of(allowed.begin(), allowed.end(),
                             [&](const QRectF& box) { return box.contains(at); })) {
                QFAIL(qPrintable(QStringLiteral("ink at %1,%2 outside every box").arg(x).arg(y)));
            }
        }
    }
    // The texts are there, at the wallpaper's scale.
    QVERIFY2(ink > qint64(20000 * stage.scale() * stage.scale()), qPrintable(QString::number(ink)));
}

QTEST_MAIN(TestDesktopWallpaper)
#include "tst_desktopwallpaper.moc"
