// "型号库…" in the main window: each change is drawn by the preview at once, 保存 keeps the shop's
// catalog for the page and the batch, 取消 puts back the one there was, and what cannot stand is said
// and cannot be saved.
#include "TestSupport.h"
#include "WidgetTestSupport.h"
#include "core/catalog/ModelCatalog.h"
#include "gui/CatalogDialog.h"
#include "gui/WallpaperApp.h"
#include "gui/WallpaperDlg.h"
#include "gui/pages/NBDlg.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Text as an input method hands it over, the way Chinese arrives.
void typeText(QLineEdit* edit, const QString& text)
{
    // The commit string replaces whatever is selected in the edit, so callers select all first
    // when the text should overwrite rather than add to what is there.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
}

} // namespace

class TestCatalogDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void eachChangeIsPreviewedAndCancelPutsItBack();
    void aNewModelIsSavedForThePageAndTheBatch();
    void aModelThatCannotStandIsSaidAndNotSaved();
    void aBadImportChangesNothing();

private:
    // Opens the dialog from the window's button and runs work in it; the dialog closes after.
    void inDialog(const std::function<void(CatalogDialog*)>& work);
    QComboBox* modelList() const;

    QTemporaryDir m_home;
    testing::FakeOutputServices m_services;
    std::unique_ptr<CWallpaperDlg> m_window;
};

void TestCatalogDialog::initTestCase()
{
    // Every path the program keeps, the shop's catalog file among them, is pointed into this
    // temporary folder, so the tests never read or write the real user's data or settings.
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    CWallpaperApp::setUpToolkit();
}

void TestCatalogDialog::init()
{
    // Each test starts with the built-in catalog in force, because a save in an earlier test
    // changes the catalog the whole program uses.
    catalog::useBuiltInCatalog();
    m_window = std::make_unique<CWallpaperDlg>(m_services);
    QVERIFY(m_window->Create(nullptr));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->setPreviewShown(true);
}

void TestCatalogDialog::cleanup()
{
    m_window.reset();
    // Put back only after the window is gone, so nothing the window does on closing can bring a
    // saved catalog into the next test.
    catalog::useBuiltInCatalog();
}

QComboBox* TestCatalogDialog::modelList() const
{
    return m_window->notebookPage().modelList();
}

void TestCatalogDialog::inDialog(const std::function<void(CatalogDialog*)>& work)
{
    // The handler is set up before the click so that it is waiting when the dialog opens from the
    // button.
    testing::whenModalOpens([work](QWidget* modal) {
        auto* const dialog = qobject_cast<CatalogDialog*>(modal);
        QVERIFY(dialog != nullptr);
        work(dialog);
        // If the work already closed the dialog, for example by saving, nothing more is done;
        // otherwise closing it here acts as 取消.
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    m_window->catalogButton()->click();
}

void TestCatalogDialog::eachChangeIsPreviewedAndCancelPutsItBack()
{
    const catalog::Catalog builtIn = catalog::builtInCatalog();
    bool previewed = false;
    // The page starts on model 5, so that after 取消 the test can see the page's own choice come
    // back.
    modelList()->setCurrentIndex(5);
    inDialog([&](CatalogDialog* dialog) {
        QCOMPARE(dialog->currentModel(), 5); // the page's model first
        dialog->modelList()->setCurrentRow(2);
        // The window's preview serial is taken before the edit; a larger number afterwards means
        // the preview was asked to draw again.
        const quint64 before = m_window->previewSerial();
        dialog->pointEdit(1)->selectAll();
        typeText(dialog->pointEdit(1), QStringLiteral("店里的第二条"));
        // An edit is put into the catalog in force at once, before any save, which is how the page
        // and the preview can show it.
        QCOMPARE(catalog::catalogInForce()->models[2].points[1], QStringLiteral("店里的第二条"));
        // The page shows the model being edited, and the preview was asked to draw it.
        QCOMPARE(modelList()->currentIndex(), 2);
        // Only recorded here and checked after the dialog has closed.
        previewed = m_window->previewSerial() > before;
        typeText(dialog->nameEdit(), QStringLiteral(" 改"));
        QCOMPARE(modelList()->itemText(2), builtIn.models[2].name + QStringLiteral(" 改"));
        // The note counts the six characters just typed against the limit of 52.
        QVERIFY(dialog->pointNote(1)->text().startsWith(QStringLiteral("6/52")));
    });
    QVERIFY(previewed);
    // After 取消 the catalog is the built-in one again, the page shows the old name and its old
    // model, and no file was written.
    QCOMPARE(*catalog::catalogInForce(), builtIn);
    QCOMPARE(modelList()->itemText(2), builtIn.models[2].name);
    QCOMPARE(modelList()->currentIndex(), 5);
    QVERIFY(!QFileInfo::exists(catalog::catalogPath()));
}

void TestCatalogDialog::aNewModelIsSavedForThePageAndTheBatch()
{
    inDialog([](CatalogDialog* dialog) {
        dialog->modelList()->setCurrentRow(0);
        testing::buttonNamed(dialog, QStringLiteral("添加"))->click();
        // The new model goes in just after the selected row 0, so it becomes model 1.
        QCOMPARE(dialog->currentModel(), 1);
        dialog->nameEdit()->selectAll();
        typeText(dialog->nameEdit(), QStringLiteral("新品 X1"));
        for (int point = 0; point < 3; ++point) {
            typeText(dialog->pointEdit(point), QStringLiteral("新品的第 %1 条卖点").arg(point + 1));
        }
        QVERIFY(dialog->saveButton()->isEnabled());
        dialog->saveButton()->click();
    });
    const catalog::LoadedCatalog saved = catalog::loadCatalog(catalog::catalogPath());
    QVERIFY(saved.own);
    // Expects 56 models: the built-in ones plus the one added.
    QCOMPARE(saved.catalog.models.size(), std::size_t(56));
    QCOMPARE(saved.catalog.models[1].name, QStringLiteral("新品 X1"));
    QCOMPARE(saved.catalog.models[1].points[2], QStringLiteral("新品的第 3 条卖点"));
    QCOMPARE(*catalog::catalogInForce(), saved.catalog);
    QCOMPARE(modelList()->itemText(1), QStringLiteral("新品 X1"));

    // 恢复内置型号库 and 保存: the shop's file goes, and every wallpaper is as the program's own.
    inDialog([](CatalogDialog* dialog) {
        testing::buttonNamed(dialog, QStringLiteral("恢复内置型号库"))->click();
        dialog->saveButton()->click();
    });
    QVERIFY(!QFileInfo::exists(catalog::catalogPath()));
    QCOMPARE(*catalog::catalogInForce(), catalog::builtInCatalog());
}

void TestCatalogDialog::aModelThatCannotStandIsSaidAndNotSaved()
{
    inDialog([](CatalogDialog* dialog) {
        testing::buttonNamed(dialog, QStringLiteral("添加"))->click();
        // A new model starts with empty points, so saving is refused at once.
        QVERIFY(!dialog->saveButton()->isEnabled());
        // The new model is the second row, counting from 1, so the problem is said for 第 2 行.
        QVERIFY2(dialog->problemsLabel()->text().contains(QStringLiteral("第 2 行：卖点1 是空的")),
                 qPrintable(dialog->problemsLabel()->text()));
        // A name taken already is said too.
        dialog->nameEdit()->selectAll();
        typeText(dialog->nameEdit(), catalog::builtInCatalog().models[0].name);
        // Giving it the name of model 0 is said as a repeat of row 1.
        QVERIFY(dialog->problemsLabel()->text().contains(QStringLiteral("和第 1 行重复")));
        // A point too long for the limit is said where it is typed.
        typeText(dialog->pointEdit(0), QString(QChar(u'长')).repeated(53));
        QVERIFY(dialog->pointNote(0)->text().startsWith(QStringLiteral("53/52")));
    });
    // The dialog was closed by inDialog without saving, so nothing reaches the disk or the catalog
    // in force.
    QVERIFY(!QFileInfo::exists(catalog::catalogPath()));
    QCOMPARE(*catalog::catalogInForce(), catalog::builtInCatalog());
}

void TestCatalogDialog::aBadImportChangesNothing()
{
    const QString bad = m_home.filePath(QStringLiteral("bad.csv"));
    {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("型号,卖点1,卖点2,卖点3\n新品 X1,a,b,\n");
    }
    QString said;
    inDialog([&](CatalogDialog* dialog) {
        // The message box that the failed import opens is answered here: its text is kept and the
        // box closed.
        const auto answers = testing::answerModalsInTurn({[&](QWidget* box) {
            said = qobject_cast<QMessageBox*>(box)->text();
            box->close();
        }});
        // The import fails, and the draft is still the built-in catalog.
        QVERIFY(!dialog->importFile(bad));
        QCOMPARE(dialog->draft(), catalog::builtInCatalog());
    });
    QVERIFY2(said.contains(QStringLiteral("型号库不变")) &&
                 said.contains(QStringLiteral("第 2 行：卖点3 是空的")),
             qPrintable(said));
}

QTEST_MAIN(TestCatalogDialog)
#include "tst_catalogdialog.moc"
