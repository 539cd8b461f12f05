/*
 * Drives a DesktopDlg built on FakeOutputServices through its controls, and checks what ReadForm
 * puts into a DesktopWallpaperInfo, what Preview and Generate write to disk, and what lands in the
 * price history. Each test calls Create(nullptr) on the page before it looks up any control by its
 * resource id. The preview test points XDG_RUNTIME_DIR and XDG_DATA_HOME at temporary directories,
 * so the preview file and the price history belong to that run alone. Drawn text is located by
 * comparing the output image with the bare theme background.
 */
#include "TestSupport.h"
#include "core/history/PriceHistory.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "gui/pages/DesktopDlg.h"
#include "gui/templates/ResourceIds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using imaging::OutputResult;

// Qt Test runs each private slot below as a separate test, and each one builds its own page and
// fake services.
class TestDesktopPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formStartsOnTheFirstThemeWithItsLimits();
    void formIsReadIntoTheRecord();
    void previewAndGenerateFromTheForm();
    void freshPageShowsOnlyThePrice();
};

void TestDesktopPage::formStartsOnTheFirstThemeWithItsLimits()
{
    testing::FakeOutputServices services;
    DesktopDlg page(services);
    QVERIFY(page.Create(nullptr));
    auto* const themes = qobject_cast<QComboBox*>(page.controlById(rid::kDesktopTheme));
    QVERIFY(themes);
    // The combo lists six themes whose item data equals their row, so the theme index read from
    // the form is the row; the item texts follow kDesktopThemeTable in the same order.
    QCOMPARE(themes->count(), 6);
    QCOMPARE(themes->currentIndex(), 0);
    for (int row = 0; row < 6; ++row) {
        QCOMPARE(themes->itemData(row).toInt(), row);
        QCOMPARE(themes->itemText(row), kDesktopThemeTable[std::size_t(row)].name.toString());
    }
    // Eight spec edits, the price among them, are capped at 260 characters, while series and model
    // keep QLineEdit's default limit (32767).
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
    // Values set beforehand show that ReadForm overwrites themeIndex and price even when the form
    // is untouched; with both name edits empty the product name is a single space.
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
    // The price is given in full-width digits with a trailing 元, and the record still gets the
    // integer 3999.
    edit(rid::kDesktopPrice)->insert(QStringLiteral("３９９９元"));
    qobject_cast<QComboBox*>(page.controlById(rid::kDesktopTheme))->setCurrentIndex(3);

    DesktopWallpaperInfo info;
    page.ReadForm(info);
    QCOMPARE(info.themeIndex, 3);
    // The product name is the series, a space, and the part of the model before its hyphen:
    // "AB(C)" and "D-E" give "AB(C) D".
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
    QTemporaryDir data; // the price history of this run alone
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // QStandardPaths expects XDG_RUNTIME_DIR to be owner-only (0700), so the directory is
    // restricted before it is used as the runtime location.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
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

    // Preview writes a fixed file in a subfolder of the runtime directory and asks the services to
    // open it; FakeOutputServices records that path in opened.
    QTest::mouseClick(page.controlById(rid::kDesktopPreview), Qt::LeftButton);
    const QString preview = runtime.filePath(QStringLiteral("murello-wallpaper/wallpapertmp.png"));
    QCOMPARE(services.opened, QStringList{preview});
    // The first four bytes are the PNG signature.
    QCOMPARE(testing::fileSignature(preview, 4), QByteArray("\x89PNG"));
    const QImage previewed(preview);
    // Combo row 3 is paired with the image named DESKTOP_THEME4, so the resource names count from
    // 1 while the rows count from 0; the last test pairs row 0 with DESKTOP_THEME1 in the same
    // way.
    const QImage background = imaging::LoadDesktopImage(u"DESKTOP_THEME4");
    QCOMPARE(previewed.size(), QSize(1920, 1080));
    QCOMPARE(background.size(), previewed.size());
    // ink is the area where the preview differs from the bare background; its top-left fixes where
    // the text column starts, and its bottom bounds the price line.
    const QRect ink = testing::differingArea(previewed, background);
    // Product name at the top of the text column, the price line at the bottom: all in black.
    QVERIFY(ink.top() >= 145 && ink.top() < 160);
    QVERIFY(ink.left() >= 1140 && ink.left() < 1160);
    QVERIFY(ink.bottom() < 790);
    QVERIFY(testing::countColour(previewed, ink, qRgb(0, 0, 0)) > 500);
    // No message went through the services during the preview.
    QCOMPARE(services.messageCount(), 0);

    // The fake save dialog answers with a path that has no extension and filter 2; the file
    // appears as .jpg with JPEG bytes, so the filter index decides both the type and the suffix.
    services.saveAnswer = imaging::SaveDialogAnswer{saves.filePath(QStringLiteral("展示机")), 2};
    services.wallpaperAnswer = true;
    QTest::mouseClick(page.controlById(rid::kDesktopGenerate), Qt::LeftButton);
    const QString saved = saves.filePath(QStringLiteral("展示机.jpg"));
    QCOMPARE(testing::fileSignature(saved, 3), QByteArray("\xff\xd8\xff"));
    QCOMPARE(QImage(saved).size(), QSize(1920, 1080));
    QCOMPARE(services.applied, QStringList{saved});
    QCOMPARE(services.opened.size(), 1); // Generate opens no viewer

    // What Generate saved is in the price history, the preview is not.
    const history::PriceHistory::Opening opened = history::PriceHistory::open({});
    QVERIFY2(opened.history, qPrintable(opened.problem));
    const QString savedSha = history::fileSha256(saved);
    const QString previewSha = history::fileSha256(preview);
    QList<history::Shown> recorded;
    // Records are matched by the SHA-256 of file contents: none may match the preview, and exactly
    // one must match the saved JPEG.
    for (const history::Shown& shown : opened.history->records().shown) {
        QVERIFY(shown.sha256 != previewSha);
        if (shown.sha256 == savedSha) {
            recorded << shown;
        }
    }
    QCOMPARE(recorded.size(), qsizetype(1));
    QCOMPARE(recorded[0].source, history::kWindowSource.toString());
    QCOMPARE(recorded[0].goods.model, QStringLiteral("Murello Home H7")); // as the form keeps it
    // paidFen holds the price in fen, hundredths of a yuan: 6999 × 100 = 699900.
    QCOMPARE(recorded[0].paidFen, qint64(699900));
    qunsetenv("XDG_RUNTIME_DIR");
}

void TestDesktopPage::freshPageShowsOnlyThePrice()
{
    QTemporaryDir saves;
    testing::FakeOutputServices services;
    DesktopDlg page(services);
    QVERIFY(page.Create(nullptr));
    // No field is filled in; filter 1 with the path "wall" yields wall.png, so index 1 is PNG.
    services.saveAnswer = imaging::SaveDialogAnswer{saves.filePath(QStringLiteral("wall")), 1};
    QTest::mouseClick(page.controlById(rid::kDesktopGenerate), Qt::LeftButton);
    const QImage saved(saves.filePath(QStringLiteral("wall.png")));
    QCOMPARE(saved.size(), QSize(1920, 1080));
    // Only "价格" and "0元" on the first theme, in white.
    const QRect ink = testing::differingArea(saved, imaging::LoadDesktopImage(u"DESKTOP_THEME1"));
    // The ink may lie only within the boxes of the label and the price text at x 1150 and 1270, y
    // 725, size 40, with two pixels of slack on each side; on failure the message prints the
    // actual box.
    const QRect expected = testing::expectedInk(QStringLiteral("价格"), 1150, 725, 40, true)
                               .united(testing::expectedInk(QStringLiteral("0元"), 1270, 725, 40, true));
    QVERIFY2(expected.adjusted(-2, -2, 2, 2).contains(ink),
             qPrintable(
                 QStringLiteral("%1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    // More than 100 pure white pixels inside the box confirm the text colour on this theme.
    QVERIFY(testing::countColour(saved, ink, qRgb(255, 255, 255)) > 100);
}

QTEST_MAIN(TestDesktopPage)
#include "tst_desktoppage.moc"
