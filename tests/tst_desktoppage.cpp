#include "TestSupport.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/text/TextDrawing.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "gui/pages/DesktopDlg.h"
#include "gui/templates/ResourceIds.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using imaging::OutputResult;

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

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

class TestDesktopPage : public QObject {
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
    void formStartsOnTheFirstThemeWithItsLimits();
    void formIsReadIntoTheRecord();
    void previewAndGenerateFromTheForm();
    void freshPageShowsOnlyThePrice();
};

void TestDesktopPage::productName_data()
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
    QTest::newRow("hyphen in the series") << QStringLiteral("-AB") << QStringLiteral("C") << QString();
    QTest::newRow("full-width forms do not cut")
        << QStringLiteral("天逸－510") << QStringLiteral("＋（Ｓ）") << QStringLiteral("天逸－510 ＋（Ｓ）");
    QTest::newRow("long series is read as its first 259")
        << repeated(QStringLiteral("a"), 300) << QStringLiteral("-x") << repeated(QStringLiteral("a"), 259);
    QTest::newRow("joined text cut to 259 before the cut rule")
        << repeated(QStringLiteral("a"), 200) << (repeated(QStringLiteral("b"), 60) + QStringLiteral("-c"))
        << (repeated(QStringLiteral("a"), 200) + QStringLiteral(" ") + repeated(QStringLiteral("b"), 58));
    QTest::newRow("a cut never splits a surrogate pair")
        << repeated(QStringLiteral("a"), 257) << QStringLiteral("😀b")
        << (repeated(QStringLiteral("a"), 257) + QStringLiteral(" "));
}

void TestDesktopPage::productName()
{
    QFETCH(QString, series);
    QFETCH(QString, model);
    QFETCH(QString, name);
    const QString built = BuildProductName(series, model);
    QCOMPARE(built, name);
    QVERIFY(built.size() <= 259);
}

void TestDesktopPage::price_data()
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
    QTest::newRow("grouping ends the number") << QStringLiteral("1,299") << 1 << QStringLiteral("1元");
    QTest::newRow("sign alone") << QStringLiteral("-") << 0 << QStringLiteral("0元");
    QTest::newRow("blank between sign and digits") << QStringLiteral("- 5") << 0 << QStringLiteral("0元");
    QTest::newRow("largest") << QStringLiteral("2147483647") << 2147483647 << QStringLiteral("2147483647元");
    QTest::newRow("eleven nines") << QStringLiteral("99999999999") << 2147483647
                                  << QStringLiteral("2147483647元");
    QTest::newRow("smallest") << QStringLiteral("-2147483648") << int(-2147483647 - 1)
                              << QStringLiteral("-2147483648元");
    QTest::newRow("far below") << QStringLiteral("-99999999999999999999999") << int(-2147483647 - 1)
                               << QStringLiteral("-2147483648元");
}

void TestDesktopPage::price()
{
    QFETCH(QString, text);
    QFETCH(int, price);
    QFETCH(QString, shown);
    QCOMPARE(parseDesktopPrice(text), price);
    QCOMPARE(desktopPriceText(price), shown);
}

void TestDesktopPage::themeTable()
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

void TestDesktopPage::textsStandAtTheirPlaces_data()
{
    testing::addSharedTextPlaces();
    QTest::newRow("price") << QStringLiteral("price") << 1270 << 725 << 40.0f << true;
}

void TestDesktopPage::textsStandAtTheirPlaces()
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
        info.price = 88888888;
        empty.price = 1;
        drawn = desktopPriceText(info.price);
    } else {
        QString* const slot = testing::sharedTextField(info, field);
        QVERIFY(slot != nullptr);
        *slot = text;
    }
    const QImage with = compose(info, false);
    const QRect ink = testing::differingArea(with, compose(empty, false));
    const QRect expected = testing::expectedInk(drawn, x, y, size, bold);
    const QString problem = testing::inkPlacementProblem(ink, expected);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The layout position is the top-left of the text: ink starts at or just after it.
    QVERIFY(ink.left() >= x - 1 && ink.left() <= x + 6);
    QVERIFY(ink.top() >= y && ink.top() <= y + size / 4);
    if (field == QLatin1String("price")) {
        return; // the price's left digits are the same in both
    }
    QVERIFY(std::abs(ink.height() - expected.height()) <= 2);
}

void TestDesktopPage::textColourFollowsTheTheme_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("dark");
    for (int theme = 0; theme < 6; ++theme) {
        QTest::addRow("theme %d", theme) << theme << (theme == 3 || theme == 5);
    }
}

void TestDesktopPage::textColourFollowsTheTheme()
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

void TestDesktopPage::emptyFieldLeavesItsBoxEmpty()
{
    DesktopWallpaperInfo full;
    full.productName = QStringLiteral("家悦");
    full.cpu = QStringLiteral("处理器");
    full.display = QStringLiteral("显示器");
    full.graphics = QStringLiteral("显卡");
    full.disk = QStringLiteral("硬盘");
    full.memory = QStringLiteral("内存");
    full.os = QStringLiteral("系统");
    DesktopWallpaperInfo withoutDisk = full;
    withoutDisk.disk.clear();
    const QRect changed = testing::differingArea(compose(full, true), compose(withoutDisk, true));
    // Only the disk's line changes; everything else stays where it was.
    QVERIFY(changed.top() >= 454 && changed.bottom() < 454 + 45);
    QVERIFY(changed.left() >= 1329);

    // A single blank shows nothing.
    DesktopWallpaperInfo blank;
    blank.productName = QStringLiteral(" ");
    QCOMPARE(compose(blank, false), compose(DesktopWallpaperInfo(), false));
}

void TestDesktopPage::longValueRunsOffTheEdge()
{
    DesktopWallpaperInfo info;
    info.os = QStringLiteral("超长的操作系统名称").repeated(28).left(259);
    const QRect ink = testing::differingArea(compose(info, false), compose(DesktopWallpaperInfo(), false));
    QCOMPARE(ink.right(), 1919);
    QVERIFY(ink.top() >= 620 && ink.bottom() < 620 + 45); // one line, not wrapped
}

void TestDesktopPage::networkCardIsDrawnNowhere()
{
    DesktopWallpaperInfo info;
    info.networkCard = QStringLiteral("千兆网卡");
    QCOMPARE(compose(info, false), compose(DesktopWallpaperInfo(), false));
}

void TestDesktopPage::missingThemeOrBackgroundWritesNothing_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("background");
    QTest::newRow("theme 6") << 6 << true;
    QTest::newRow("theme -1") << -1 << true;
    QTest::newRow("background missing") << 0 << false;
}

void TestDesktopPage::missingThemeOrBackgroundWritesNothing()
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
    QCOMPARE(loads, background ? 0 : 2);
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(services.saveDialogs, 0);
    QCOMPARE(services.messageCount(), 0);
}

void TestDesktopPage::transparentBackgroundLiesOnBlack()
{
    QImage background(64, 32, QImage::Format_ARGB32);
    background.fill(Qt::transparent);
    const QImage surface = compositionSurface(background);
    QCOMPARE(surface.format(), QImage::Format_RGB32);
    QCOMPARE(surface.pixel(10, 10), kBlack | 0xFF000000);
}

void TestDesktopPage::formStartsOnTheFirstThemeWithItsLimits()
{
    testing::FakeOutputServices services;
    DesktopDlg page(services);
    QVERIFY(page.Create(nullptr));
    auto* const themes = qobject_cast<QComboBox*>(page.controlById(rid::kDesktopTheme));
    QVERIFY(themes);
    QCOMPARE(themes->count(), 6);
    QCOMPARE(themes->currentIndex(), 0);
    for (int row = 0; row < 6; ++row) {
        QCOMPARE(themes->itemData(row).toInt(), row);
        QCOMPARE(themes->itemText(row), kDesktopThemeTable[std::size_t(row)].name.toString());
    }
    for (const int id :
         {rid::kDesktopCpu, rid::kDesktopMemory, rid::kDesktopDisk, rid::kDesktopGraphics, rid::kDesktopPrice,
          rid::kDesktopOs, rid::kDesktopNetworkCard, rid::kDesktopDisplay}) {
        QCOMPARE(qobject_cast<QLineEdit*>(page.controlById(id))->maxLength(), 260);
    }
    for (const int id : {rid::kDesktopSeries, rid::kDesktopModel}) {
        QCOMPARE(qobject_cast<QLineEdit*>(page.controlById(id))->maxLength(), QLineEdit().maxLength());
    }

    // Right after opening: theme 0, and only the caption and "0元" on the picture.
    DesktopWallpaperInfo info;
    info.themeIndex = 5;
    info.price = 7;
    page.ReadForm(info);
    QCOMPARE(info.themeIndex, 0);
    QCOMPARE(info.price, 0);
    QCOMPARE(info.productName, QStringLiteral(" "));
    QVERIFY(info.cpu.isEmpty() && info.os.isEmpty() && info.display.isEmpty());
}

void TestDesktopPage::formIsReadIntoTheRecord()
{
    testing::FakeOutputServices services;
    DesktopDlg page(services);
    QVERIFY(page.Create(nullptr));
    const auto edit = [&](int id) {
        return qobject_cast<QLineEdit*>(page.controlById(id));
    };
    QTest::keyClicks(edit(rid::kDesktopSeries), QStringLiteral("AB(C)"));
    QTest::keyClicks(edit(rid::kDesktopModel), QStringLiteral("D-E"));
    edit(rid::kDesktopCpu)->insert(QStringLiteral("英特尔 酷睿 i5"));
    edit(rid::kDesktopMemory)->insert(QStringLiteral("16GB"));
    edit(rid::kDesktopDisk)->insert(QStringLiteral("512GB 固态"));
    edit(rid::kDesktopGraphics)->insert(QStringLiteral("集成显卡"));
    edit(rid::kDesktopOs)->insert(QStringLiteral("Windows 11"));
    edit(rid::kDesktopNetworkCard)->insert(QStringLiteral("千兆"));
    edit(rid::kDesktopDisplay)->insert(QStringLiteral("23.8英寸"));
    edit(rid::kDesktopPrice)->insert(QStringLiteral("３９９９元"));
    qobject_cast<QComboBox*>(page.controlById(rid::kDesktopTheme))->setCurrentIndex(3);

    DesktopWallpaperInfo info;
    page.ReadForm(info);
    QCOMPARE(info.themeIndex, 3);
    QCOMPARE(info.productName, QStringLiteral("AB(C) D"));
    QCOMPARE(info.cpu, QStringLiteral("英特尔 酷睿 i5"));
    QCOMPARE(info.memory, QStringLiteral("16GB"));
    QCOMPARE(info.disk, QStringLiteral("512GB 固态"));
    QCOMPARE(info.graphics, QStringLiteral("集成显卡"));
    QCOMPARE(info.os, QStringLiteral("Windows 11"));
    QCOMPARE(info.networkCard, QStringLiteral("千兆"));
    QCOMPARE(info.display, QStringLiteral("23.8英寸"));
    QCOMPARE(info.price, 3999);

    // 260 characters can be typed into a limited edit; the record keeps 259, the 261st is refused.
    QLineEdit* const cpu = edit(rid::kDesktopCpu);
    cpu->clear();
    cpu->insert(QString(261, QLatin1Char('x')));
    QCOMPARE(cpu->text().size(), 260);
    page.ReadForm(info);
    QCOMPARE(info.cpu.size(), 259);
}

void TestDesktopPage::previewAndGenerateFromTheForm()
{
    QTemporaryDir runtime;
    QTemporaryDir saves;
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    testing::FakeOutputServices services;
    DesktopDlg page(services);
    QVERIFY(page.Create(nullptr));
    page.show();
    const auto edit = [&](int id) {
        return qobject_cast<QLineEdit*>(page.controlById(id));
    };
    QTest::keyClicks(edit(rid::kDesktopSeries), QStringLiteral("Murello Home"));
    QTest::keyClicks(edit(rid::kDesktopModel), QStringLiteral("H7-2025"));
    edit(rid::kDesktopCpu)->insert(QStringLiteral("酷睿 i7-14700"));
    QTest::keyClicks(edit(rid::kDesktopPrice), QStringLiteral("6999"));
    qobject_cast<QComboBox*>(page.controlById(rid::kDesktopTheme))->setCurrentIndex(3);

    QTest::mouseClick(page.controlById(rid::kDesktopPreview), Qt::LeftButton);
    const QString preview = runtime.filePath(QStringLiteral("murello-wallpaper/wallpapertmp.png"));
    QCOMPARE(services.opened, QStringList{preview});
    QCOMPARE(testing::fileSignature(preview, 4), QByteArray("\x89PNG"));
    const QImage previewed(preview);
    const QImage background = imaging::LoadDesktopImage(u"DESKTOP_THEME4");
    QCOMPARE(previewed.size(), QSize(1920, 1080));
    QCOMPARE(background.size(), previewed.size());
    const QRect ink = testing::differingArea(previewed, background);
    // Product name at the top of the text column, the price line at the bottom: all in black.
    QVERIFY(ink.top() >= 145 && ink.top() < 160);
    QVERIFY(ink.left() >= 1140 && ink.left() < 1160);
    QVERIFY(ink.bottom() < 790);
    QVERIFY(testing::countColour(previewed, ink, qRgb(0, 0, 0)) > 500);
    QCOMPARE(services.messageCount(), 0);

    services.saveAnswer = imaging::SaveDialogAnswer{saves.filePath(QStringLiteral("展示机")), 2};
    services.wallpaperAnswer = true;
    QTest::mouseClick(page.controlById(rid::kDesktopGenerate), Qt::LeftButton);
    const QString saved = saves.filePath(QStringLiteral("展示机.jpg"));
    QCOMPARE(testing::fileSignature(saved, 3), QByteArray("\xff\xd8\xff"));
    QCOMPARE(QImage(saved).size(), QSize(1920, 1080));
    QCOMPARE(services.applied, QStringList{saved});
    QCOMPARE(services.opened.size(), 1); // Generate opens no viewer
    qunsetenv("XDG_RUNTIME_DIR");
}

void TestDesktopPage::freshPageShowsOnlyThePrice()
{
    QTemporaryDir saves;
    testing::FakeOutputServices services;
    DesktopDlg page(services);
    QVERIFY(page.Create(nullptr));
    services.saveAnswer = imaging::SaveDialogAnswer{saves.filePath(QStringLiteral("wall")), 1};
    QTest::mouseClick(page.controlById(rid::kDesktopGenerate), Qt::LeftButton);
    const QImage saved(saves.filePath(QStringLiteral("wall.png")));
    QCOMPARE(saved.size(), QSize(1920, 1080));
    // Only "价格" and "0元" on the first theme, in white.
    const QRect ink = testing::differingArea(saved, imaging::LoadDesktopImage(u"DESKTOP_THEME1"));
    const QRect expected = testing::expectedInk(QStringLiteral("价格"), 1150, 725, 40, true)
                               .united(testing::expectedInk(QStringLiteral("0元"), 1270, 725, 40, true));
    QVERIFY2(expected.adjusted(-2, -2, 2, 2).contains(ink),
             qPrintable(
                 QStringLiteral("%1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    QVERIFY(testing::countColour(saved, ink, qRgb(255, 255, 255)) > 100);
}

QTEST_MAIN(TestDesktopPage)
#include "tst_desktoppage.moc"
