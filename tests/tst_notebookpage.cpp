/*
 * Tests the notebook page on its own, without the main window. It checks the lists and field
 * limits after Create, how ReadForm copies the form into a NotebookWallpaperInfo, and the preview
 * and generate buttons end to end. Each test builds its own page on its own fake output services.
 * The last test also exports its own runtime directory and removes it from the environment when it
 * finishes.
 */
#include "TestSupport.h"
#include "core/catalog/NotebookCatalog.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/wallpaper/NotebookWallpaper.h"
#include "gui/pages/NBDlg.h"
#include "gui/templates/ResourceIds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using imaging::OutputResult;

class TestNotebookPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formFillsItsLists();
    void formIsReadIntoTheRecord();
    void previewAndGenerateFromTheForm();
};

void TestNotebookPage::formFillsItsLists()
{
    testing::FakeOutputServices services;
    NBDlg page(services);
    QVERIFY(page.Create(nullptr));
    auto* const themes = qobject_cast<QComboBox*>(page.controlById(rid::kNotebookTheme));
    auto* const models = qobject_cast<QComboBox*>(page.controlById(rid::kNotebookModel));
    // Eight themes and 55 models, both starting on their first entry.
    QCOMPARE(themes->count(), 8);
    QCOMPARE(models->count(), 55);
    QCOMPARE(themes->currentIndex(), 0);
    QCOMPARE(models->currentIndex(), 0);
    QCOMPARE(themes->itemText(7), QStringLiteral("笔记本主题八"));
    QCOMPARE(models->itemText(41), QString::fromUtf16(NotebookModelCatalog(41)->displayText));
    // Moves both selections before the item data is checked; in round 2 the model becomes (34 + 5)
    // % 55 = 39 and the theme 6.
    for (int round = 0; round < 3; ++round) {
        models->setCurrentIndex((round * 17 + 5) % 55);
        themes->setCurrentIndex(round * 3 % 8);
    }
    // Each item's data equals its row, even after the selections changed.
    for (int row = 0; row < 55; ++row) {
        QCOMPARE(models->itemData(row).toInt(), row);
    }
    for (int row = 0; row < 8; ++row) {
        QCOMPARE(themes->itemData(row).toInt(), row);
    }
    for (const int id : {rid::kNotebookProductName, rid::kNotebookCpu, rid::kNotebookGraphics,
                         rid::kNotebookMemory, rid::kNotebookDisk, rid::kNotebookOs, rid::kNotebookDisplay}) {
        // Each text field is limited to 259 characters, while the price field keeps the default
        // limit of a new QLineEdit.
        QCOMPARE(qobject_cast<QLineEdit*>(page.controlById(id))->maxLength(), 259);
    }
    QCOMPARE(qobject_cast<QLineEdit*>(page.controlById(rid::kNotebookPrice))->maxLength(),
             QLineEdit().maxLength());
}

void TestNotebookPage::formIsReadIntoTheRecord()
{
    testing::FakeOutputServices services;
    NBDlg page(services);
    QVERIFY(page.Create(nullptr));
    const auto edit = [&](int id) {
        return qobject_cast<QLineEdit*>(page.controlById(id));
    };
    NotebookWallpaperInfo fresh;
    page.ReadForm(fresh);
    QCOMPARE(fresh.themeIndex, 0);
    QCOMPARE(fresh.modelIndex, 0);
    // An untouched form reads as the first theme, the first model and a price of zero.
    QCOMPARE(fresh.price, 0.0f);

    // 300 characters are inserted, and the length limit keeps the first 259.
    edit(rid::kNotebookProductName)->insert(QString(300, QChar(0x58EE)));
    QCOMPARE(edit(rid::kNotebookProductName)->text().size(), 259);
    edit(rid::kNotebookCpu)->insert(QStringLiteral("八核高性能处理器"));
    edit(rid::kNotebookGraphics)->insert(QStringLiteral("独立显卡 6GB"));
    edit(rid::kNotebookDisk)->insert(QStringLiteral("1TB 固态"));
    edit(rid::kNotebookMemory)->insert(QStringLiteral("16GB"));
    edit(rid::kNotebookOs)->insert(QStringLiteral("Windows 11"));
    edit(rid::kNotebookDisplay)->insert(QStringLiteral("14英寸 2.8K"));
    // The leading blank and the trailing unit are both allowed around the number, which still
    // reads as 5999.9.
    edit(rid::kNotebookPrice)->insert(QStringLiteral(" 5999.9元"));
    qobject_cast<QComboBox*>(page.controlById(rid::kNotebookModel))->setCurrentIndex(52);
    qobject_cast<QComboBox*>(page.controlById(rid::kNotebookTheme))->setCurrentIndex(4);

    NotebookWallpaperInfo info;
    page.ReadForm(info);
    QCOMPARE(info.productName.size(), 259);
    QCOMPARE(info.cpu, QStringLiteral("八核高性能处理器"));
    QCOMPARE(info.graphics, QStringLiteral("独立显卡 6GB"));
    QCOMPARE(info.disk, QStringLiteral("1TB 固态"));
    QCOMPARE(info.memory, QStringLiteral("16GB"));
    QCOMPARE(info.os, QStringLiteral("Windows 11"));
    QCOMPARE(info.display, QStringLiteral("14英寸 2.8K"));
    QCOMPARE(info.price, 5999.9f);
    QCOMPARE(info.modelIndex, 52);
    QCOMPARE(info.themeIndex, 4);
    QVERIFY(info.featureLine1.isNull()); // left to the composition

    // Only the first 259 characters of the price field are read.
    edit(rid::kNotebookPrice)->setText(QString(259, QLatin1Char(' ')) + QStringLiteral("42"));
    page.ReadForm(info);
    QCOMPARE(info.price, 0.0f);
}

void TestNotebookPage::previewAndGenerateFromTheForm()
{
    QTemporaryDir runtime;
    QTemporaryDir saves;
    // The runtime directory is restricted to its owner and exported, so the preview is written to
    // a fixed file under it.
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    testing::FakeOutputServices services;
    NBDlg page(services);
    QVERIFY(page.Create(nullptr));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const auto edit = [&](int id) {
        return qobject_cast<QLineEdit*>(page.controlById(id));
    };
    edit(rid::kNotebookProductName)->insert(QStringLiteral("Murello 轻风 14 Air"));
    // Typed key by key, so the field sees real key events.
    QTest::keyClicks(edit(rid::kNotebookPrice), QStringLiteral("4999.5"));

    QTest::mouseClick(page.controlById(rid::kNotebookPreview), Qt::LeftButton);
    const QString preview = runtime.filePath(QStringLiteral("murello-wallpaper/wallpapertmp.png"));
    QCOMPARE(services.opened, QStringList{preview});
    const QImage previewed(preview);
    const QImage background = imaging::LoadNotebookImage(u"GENERAL_THEME1");
    QVERIFY(!background.isNull());
    QCOMPARE(previewed.size(), background.size());
    // White texts on the first theme, the model's selling points along the bottom.
    const QRect ink = testing::differingArea(previewed, background);
    QVERIFY(ink.top() >= 145 && ink.top() < 160);
    QVERIFY(ink.left() >= 30 && ink.left() < 40);
    QVERIFY(ink.bottom() > 880);
    // More than 500 pure white pixels, since the first theme draws white text.
    QVERIFY(testing::countColour(previewed, ink, qRgb(255, 255, 255)) > 500);

    // The fake answers the save dialog with a name without an extension and choice 3; the page
    // writes a .bmp file, which the BM signature confirms.
    services.saveAnswer = imaging::SaveDialogAnswer{saves.filePath(QStringLiteral("轻风")), 3};
    QTest::mouseClick(page.controlById(rid::kNotebookGenerate), Qt::LeftButton);
    const QString saved = saves.filePath(QStringLiteral("轻风.bmp"));
    QCOMPARE(testing::fileSignature(saved, 2), QByteArray("BM"));
    // The saved file holds the same pixels as the preview, once both are in the same format.
    QCOMPARE(QImage(saved), previewed.convertToFormat(QImage(saved).format()));
    // The fake recorded exactly one question during the two clicks.
    QCOMPARE(services.questions.size(), 1);
    // Removed so that later tests do not inherit a runtime directory that is deleted when this
    // test ends.
    qunsetenv("XDG_RUNTIME_DIR");
}

QTEST_MAIN(TestNotebookPage)
#include "tst_notebookpage.moc"
