/*
 * Drives the whole wallpaper dialog through real mouse and key events to check its two-tab layout,
 * keyboard handling, buttons, exit cleanup of the preview file and hardware reading. Each test
 * gets a freshly created, shown and active dialog from init, built on fake output services that
 * record opened files, save dialogs, questions and warnings instead of acting on them. cleanup
 * destroys the dialog and removes any leftover preview file, so no test sees another's preview.
 * initTestCase points XDG_RUNTIME_DIR at a private temporary directory before the toolkit is set
 * up, so every preview path resolves there. The page and writePreview helpers are shared by most
 * tests.
 */
#include "TestSupport.h"
#include "WidgetTestSupport.h"
#include "core/wallpaper/PreviewFile.h"
#include "gui/WallpaperApp.h"
#include "gui/WallpaperDlg.h"
#include "gui/dialog/TabControl.h"
#include "gui/templates/ResourceIds.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using platform::DirectoryAccess;

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsOnTheNotebookPage();
    void pagesFillTheTabControlBelowTheStrip();
    void tabHeadersStayVisibleAndClickable();
    void switchingTabsKeepsWhatWasTyped();
    void enterAndEscapeInsideAPageDoNothing_data();
    void enterAndEscapeInsideAPageDoNothing();
    void eachButtonDoesWhatItSays_data();
    void eachButtonDoesWhatItSays();
    void exitDeletesThePreviewAndCloses_data();
    void exitDeletesThePreviewAndCloses();
    void exitWithoutPreviewJustCloses();
    void exitRemovesAPlantedLinkNotItsTarget();
    void otherWaysOfClosingKeepThePreview_data();
    void otherWaysOfClosingKeepThePreview();
    void pagesPaintTheirBuffer();
    void readingTheMachineFillsTheCurrentPage_data();
    void readingTheMachineFillsTheCurrentPage();

private:
    WallpaperPage& page(int tab);
    QString writePreview();

    // Kept for the whole run so the runtime directory exported in initTestCase stays valid for
    // every test.
    QTemporaryDir m_runtimeDir;
    // Shared by every dialog created in init; eachButtonDoesWhatItSays resets it before clicking
    // so its counters start from zero.
    testing::FakeOutputServices m_services;
    // Recreated in init and destroyed in cleanup, so each test starts from a dialog with empty
    // fields and the first tab selected.
    std::unique_ptr<CWallpaperDlg> m_window;
};

void TestMainWindow::initTestCase()
{
    QVERIFY(m_runtimeDir.isValid());
    // Restricts the directory to its owner, as the XDG base directory rules expect of a runtime
    // directory, before it is exported.
    QVERIFY(
        QFile::setPermissions(m_runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Must be set before setUpToolkit and before any preview path is computed, since later lookups
    // read it from the environment.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
    CWallpaperApp::setUpToolkit();
}

void TestMainWindow::init()
{
    m_window = std::make_unique<CWallpaperDlg>(m_services);
    QVERIFY(m_window->Create(nullptr));
    m_window->show();
    // Waiting for activation lets later clicks, key events and focus checks reach the window.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestMainWindow::cleanup()
{
    m_window.reset();
    // Find only looks the path up; when it gives an empty string, there is nothing to remove.
    if (const QString preview = imaging::previewFilePath(DirectoryAccess::Find); !preview.isEmpty()) {
        QFile::remove(preview);
    }
}

WallpaperPage& TestMainWindow::page(int tab)
{
    // Tab 0 is the notebook page; any other value, not only 1, gives the desktop page.
    return tab == 0 ? static_cast<WallpaperPage&>(m_window->notebookPage())
                    : static_cast<WallpaperPage&>(m_window->desktopPage());
}

// Creates the preview location and writes seven bytes, the length of the text written. It returns
// an empty string on any failure, so callers QVERIFY that the result is non-empty.
QString TestMainWindow::writePreview()
{
    const QString path = imaging::previewFilePath(DirectoryAccess::Create);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write("preview") != 7) {
        return {};
    }
    return path;
}

void TestMainWindow::startsOnTheNotebookPage()
{
    QCOMPARE(m_window->currentTab(), 0);
    QCOMPARE(m_window->tabControl()->currentSelection(), 0);
    QCOMPARE(m_window->tabControl()->tabBar()->tabText(0),
             QStringLiteral("消费类笔记本/商用笔记本/商用台式机"));
    QCOMPARE(m_window->tabControl()->tabBar()->tabText(1), QStringLiteral("家用台式机/一体机"));
    QVERIFY(m_window->notebookPage().isVisible());
    QVERIFY(!m_window->desktopPage().isVisible());
    // Focus starts on the tab strip, which is where otherwiseWaysOfClosingKeepThePreview sends
    // Enter and Esc.
    QCOMPARE(QApplication::focusWidget(), m_window->tabControl()->tabBar());
    const QImage icon = m_window->windowIcon().pixmap(48, 48).toImage();
    // The pixmap size is in device pixels, so at a ratio of 2 a 48 by 48 request gives 96 by 96.
    QCOMPARE(icon.size(), QSize(48, 48) * icon.devicePixelRatio());
    QVERIFY(icon.hasAlphaChannel());
}

void TestMainWindow::pagesFillTheTabControlBelowTheStrip()
{
    const platform::TabControl* tabs = m_window->tabControl();
    for (int tab = 0; tab < 2; ++tab) {
        const WallpaperPage& shown = page(tab);
        QCOMPARE(shown.parentWidget(), tabs);
        // Pages sit 27 pixels below the top of the tab control and fill the rest; for an 800 by
        // 600 control the page is at (0, 27) and is 800 by 573.
        QCOMPARE(shown.geometry(), QRect(0, 27, tabs->width(), tabs->height() - 27));
        // The page area is the page as created, and its buffer covers it exactly, in device pixels.
        QCOMPARE(shown.size(), shown.templateSize());
        const qreal ratio = shown.devicePixelRatioF();
        if (const QByteArray factor = qgetenv("QT_SCALE_FACTOR"); !factor.isEmpty()) {
            QCOMPARE(ratio, factor.toDouble()); // run once more on a screen scaled by 2
        }
        // The buffer is scaled by the ratio, so a 640 by 480 template at ratio 2 needs a 1280 by
        // 960 buffer.
        QCOMPARE(shown.backBuffer().size(), shown.templateSize() * ratio);
        QCOMPARE(shown.backBuffer().devicePixelRatio(), ratio);
    }
}

void TestMainWindow::tabHeadersStayVisibleAndClickable()
{
    QTabBar* const bar = m_window->tabControl()->tabBar();
    // The strip must end above the offset where pages begin, or a page would cover part of the
    // headers.
    QVERIFY(bar->geometry().bottom() < CWallpaperDlg::kPageTopOffset);
    // The order 1, 0, 1 switches in both directions and back again.
    for (const int tab : {1, 0, 1}) {
        const QRect header = bar->tabRect(tab);
        QVERIFY(bar->rect().contains(header));
        QCOMPARE(header.height(), bar->height());
        // Nothing covers the header: a click there lands on the strip.
        const QPoint centre = bar->mapTo(m_window.get(), header.center());
        // childAt proves the strip is the topmost widget at the header centre, so the click below
        // is not taken by a page.
        QCOMPARE(m_window->childAt(centre), bar);
        QTest::mouseClick(bar, Qt::LeftButton, {}, header.center());
        QCOMPARE(m_window->currentTab(), tab);
        QCOMPARE(page(tab).isVisible(), true);
        QCOMPARE(page(1 - tab).isVisible(), false);
    }
}

void TestMainWindow::switchingTabsKeepsWhatWasTyped()
{
    auto* const productName = qobject_cast<QLineEdit*>(page(0).controlById(rid::kNotebookProductName));
    auto* const model = qobject_cast<QComboBox*>(page(0).controlById(rid::kNotebookModel));
    auto* const series = qobject_cast<QLineEdit*>(page(1).controlById(rid::kDesktopSeries));
    QVERIFY(productName && model && series);
    // Guarantees an item at index 1 for the selection made below, whatever the catalog loaded.
    if (model->count() < 2) {
        model->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
    }
    QTest::keyClicks(productName, QStringLiteral("Murello S14"));
    // insert adds text at the cursor without key events, after what keyClicks typed.
    productName->insert(QStringLiteral(" 轻薄本")); // as an input method commits it
    model->setCurrentIndex(1);

    QTabBar* const bar = m_window->tabControl()->tabBar();
    // Three round trips, with the desktop field typed only in the first, so later switches must
    // not clear either page.
    for (int round = 0; round < 3; ++round) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        if (round == 0) {
            QTest::keyClicks(series, QStringLiteral("Home X1"));
        }
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    }
    QCOMPARE(productName->text(), QStringLiteral("Murello S14 轻薄本"));
    QCOMPARE(model->currentIndex(), 1);
    QCOMPARE(series->text(), QStringLiteral("Home X1"));
}

void TestMainWindow::enterAndEscapeInsideAPageDoNothing_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("key");
    // Return, keypad Enter and Escape are each tried on text fields, a list and buttons on both
    // pages.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
        const QByteArray name = key == Qt::Key_Escape  ? "Esc"
                                : key == Qt::Key_Enter ? "keypad Enter"
                                                       : "Enter";
        QTest::newRow(name + " in notebook price") << 0 << rid::kNotebookPrice << key;
        QTest::newRow(name + " in notebook theme list") << 0 << rid::kNotebookTheme << key;
        // The exit button itself has focus here, yet the key must not activate it.
        QTest::newRow(name + " on notebook Exit") << 0 << rid::kCancel << key;
        QTest::newRow(name + " in desktop series") << 1 << rid::kDesktopSeries << key;
        QTest::newRow(name + " on desktop Generate") << 1 << rid::kDesktopGenerate << key;
        QTest::newRow(name + " on desktop Exit") << 1 << rid::kCancel << key;
    }
}

void TestMainWindow::enterAndEscapeInsideAPageDoNothing()
{
    QFETCH(int, tab);
    QFETCH(int, id);
    QFETCH(int, key);
    // Written so the test can show that the key did not trigger the exit button's removal of the
    // preview.
    const QString preview = writePreview();
    QVERIFY(!preview.isEmpty());
    QTabBar* const bar = m_window->tabControl()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());

    QWidget* const control = page(tab).controlById(id);
    QVERIFY(control != nullptr);
    control->setFocus();
    QCOMPARE(QApplication::focusWidget(), control);
    auto* const edit = qobject_cast<QLineEdit*>(control);
    if (edit != nullptr) {
        // Typed text is checked afterwards, so the key must neither clear nor replace it.
        QTest::keyClicks(edit, QStringLiteral("4999"));
    }
    QSignalSpy finished(m_window.get(), &QDialog::finished);
    int pressed = 0;
    // Counting pressed on every button of the page catches a button activated by the key,
    // including a default button.
    for (QPushButton* const button : page(tab).findChildren<QPushButton*>()) {
        connect(button, &QPushButton::pressed, this, [&pressed] { ++pressed; });
    }

    QTest::keyClick(control, Qt::Key(key));
    // Delivers any posted events the key caused before the checks run.
    QCoreApplication::processEvents();

    QCOMPARE(pressed, 0);
    QCOMPARE(finished.count(), 0);
    QVERIFY(m_window->isVisible());
    QVERIFY(page(tab).isVisible());
    QVERIFY(QFile::exists(preview));
    if (edit != nullptr) {
        QCOMPARE(edit->text(), QStringLiteral("4999"));
    }
    QCOMPARE(QApplication::focusWidget(), control);
}

void TestMainWindow::eachButtonDoesWhatItSays_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("text");
    for (const int tab : {0, 1}) {
        const QByteArray name = tab == 0 ? "notebook " : "desktop ";
        for (const QString& text :
             {QStringLiteral("预览壁纸"), QStringLiteral("生成壁纸"), QStringLiteral("退出")}) {
            // Row names join the tab prefix with the UTF-8 bytes of the button label.
            QTest::newRow(name + text.toUtf8()) << tab << text;
        }
    }
}

// Found by the words on it, as staff find it: the button previews, asks where to save, or ends.
void TestMainWindow::eachButtonDoesWhatItSays()
{
    QFETCH(int, tab);
    QFETCH(QString, text);
    QTabBar* const bar = m_window->tabControl()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    QList<QPushButton*> named;
    for (QPushButton* const button : page(tab).findChildren<QPushButton*>()) {
        if (button->text() == text) {
            named << button;
        }
    }
    // Exactly one button on the page may carry each label, so the label alone identifies it.
    QCOMPARE(named.size(), 1);
    QVERIFY(named.front()->isVisible() && named.front()->isEnabled());
    // Resetting the fake drops anything recorded while the dialog was created.
    m_services = testing::FakeOutputServices();
    QSignalSpy finished(m_window.get(), &QDialog::finished);

    QTest::mouseClick(named.front(), Qt::LeftButton);

    // A preview counts only if the fake was asked to open exactly the preview file and nothing
    // else.
    const bool previewed = m_services.opened == QStringList{imaging::previewFilePath(DirectoryAccess::Find)};
    QCOMPARE(previewed, text == QStringLiteral("预览壁纸"));
    QCOMPARE(m_services.saveDialogs, text == QStringLiteral("生成壁纸") ? 1 : 0);
    QCOMPARE(finished.count(), text == QStringLiteral("退出") ? 1 : 0);
    // No button warns, even with every field of the form empty.
    QVERIFY(m_services.warnings.isEmpty());
}

void TestMainWindow::exitDeletesThePreviewAndCloses_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("notebook page") << 0;
    QTest::newRow("desktop page") << 1;
}

void TestMainWindow::exitDeletesThePreviewAndCloses()
{
    QFETCH(int, tab);
    const QString preview = writePreview();
    QVERIFY(!preview.isEmpty());
    QTabBar* const bar = m_window->tabControl()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    QSignalSpy finished(m_window.get(), &QDialog::finished);

    // The exit button has the same id on both pages.
    QTest::mouseClick(page(tab).controlById(rid::kCancel), Qt::LeftButton);

    QVERIFY(!QFile::exists(preview));
    QCOMPARE(finished.count(), 1);
    // finished carries the dialog result as its first argument; exit ends with Rejected.
    QCOMPARE(finished.front().front().toInt(), int(QDialog::Rejected));
    QVERIFY(!m_window->isVisible());
}

void TestMainWindow::exitWithoutPreviewJustCloses()
{
    // cleanup removed earlier previews, so none exists at the start.
    QVERIFY(!QFile::exists(imaging::previewFilePath(DirectoryAccess::Find)));
    QSignalSpy finished(m_window.get(), &QDialog::finished);
    QTest::mouseClick(page(0).controlById(rid::kCancel), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_window->isVisible());
}

void TestMainWindow::exitRemovesAPlantedLinkNotItsTarget()
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("keep.png"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString preview = imaging::previewFilePath(DirectoryAccess::Create);
    // The preview path becomes a symbolic link to a file in another directory.
    QVERIFY(QFile::link(target, preview));

    QTest::mouseClick(page(0).controlById(rid::kCancel), Qt::LeftButton);

    // QFileInfo::exists follows links and reports a dangling link as missing, so isSymLink checks
    // that the link itself is gone too.
    QVERIFY(!QFileInfo(preview).isSymLink());
    QVERIFY(!QFileInfo::exists(preview));
    // The file the link pointed to must survive the exit.
    QVERIFY(QFile::exists(target));
}

void TestMainWindow::otherWaysOfClosingKeepThePreview_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << QStringLiteral("close");
    QTest::newRow("Esc on the tab strip") << QStringLiteral("escape");
    // Each row ends the dialog some way other than the exit button, and the preview must remain.
    QTest::newRow("Enter on the tab strip") << QStringLiteral("enter");
}

void TestMainWindow::otherWaysOfClosingKeepThePreview()
{
    QFETCH(QString, how);
    const QString preview = writePreview();
    QVERIFY(!preview.isEmpty());
    QSignalSpy finished(m_window.get(), &QDialog::finished);
    QTabBar* const bar = m_window->tabControl()->tabBar();
    bar->setFocus();
    if (how == QLatin1String("close")) {
        m_window->close();
    } else {
        // The "enter" row sends Return, not keypad Enter.
        QTest::keyClick(bar, how == QLatin1String("escape") ? Qt::Key_Escape : Qt::Key_Return);
    }
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_window->isVisible());
    QVERIFY(QFile::exists(preview));
}

void TestMainWindow::pagesPaintTheirBuffer()
{
    // The page shows its buffer, and plain surface where it is larger than the buffer.
    WallpaperPage& notebook = page(0);
    const QImage shot = notebook.grab().toImage();
    // grab renders the page into a pixmap; pixel gives a QRgb that is compared directly with the
    // face colour.
    QCOMPARE(shot.pixel(2, 2), WallpaperPage::kFaceColor);
    QCOMPARE(shot.pixel(notebook.width() - 1, notebook.height() - 1), WallpaperPage::kFaceColor);
}

void TestMainWindow::readingTheMachineFillsTheCurrentPage_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("typed");  // already in the CPU field; empty for none
    QTest::addColumn<QString>("answer"); // to the question, when there is one
    QTest::addColumn<QString>("cpu");    // what the CPU field holds afterwards
    const QString read = QStringLiteral("英特尔 酷睿 i7-13700H 十四核");
    // With an empty CPU field no question is asked, and the CPU field gets the value read from the
    // fixture.
    QTest::newRow("notebook, empty fields: no question") << 0 << QString() << QString() << read;
    QTest::newRow("desktop, empty fields: no question") << 1 << QString() << QString() << read;
    QTest::newRow("a field held text, kept")
        << 0 << QStringLiteral("展示机专用") << QStringLiteral("保留") << QStringLiteral("展示机专用");
    QTest::newRow("a field held text, replaced")
        << 1 << QStringLiteral("展示机专用") << QStringLiteral("替换") << read;
}

void TestMainWindow::readingTheMachineFillsTheCurrentPage()
{
    QFETCH(int, tab);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, cpu);
    // Hardware is read from a fixture tree in the source directory, so the values filled in are
    // fixed.
    m_window->setHardwareRoot(QDir(QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/hardware/intel-laptop")));
    // Selects the tab through the strip without a mouse click.
    m_window->tabControl()->tabBar()->setCurrentIndex(tab);
    const bool desktop = tab == 1;
    auto* const cpuField =
        qobject_cast<QLineEdit*>(page(tab).controlById(desktop ? rid::kDesktopCpu : rid::kNotebookCpu));
    auto* const memoryField =
        qobject_cast<QLineEdit*>(page(tab).controlById(desktop ? rid::kDesktopMemory : rid::kNotebookMemory));
    cpuField->setText(typed);
    QStringList asked;
    QString result;
    // Handles the final message box: it keeps the box text in result and accepts it.
    const std::function<void(QWidget*)> answerResult = [&](QWidget* box) {
        result = qobject_cast<QMessageBox*>(box)->text();
        qobject_cast<QMessageBox*>(box)->accept();
    };
    // A box whose text contains the replace word is the question: it is recorded and answered with
    // the button the row names. Any other box is the final message.
    testing::whenModalOpens([&](QWidget* box) {
        auto* const message = qobject_cast<QMessageBox*>(box);
        QVERIFY(message != nullptr);
        QCOMPARE(message->windowTitle(), QStringLiteral("Murello"));
        if (message->text().contains(QStringLiteral("替换"))) {
            asked << message->text();
            // Registered before clicking the answer, because that click leads to the final message
            // box opening.
            testing::whenModalOpens(answerResult);
            testing::buttonNamed(message, answer)->click();
        } else {
            answerResult(box);
        }
    });
    // click returns only after the modal boxes close, so the handlers above have run by the next
    // line.
    m_window->readHardwareButton()->click();
    // A question comes exactly when the CPU field already held text.
    QCOMPARE(asked.isEmpty(), typed.isEmpty());
    if (!asked.isEmpty()) {
        // It names the fields that held text, and offers to keep them by default.
        QVERIFY2(asked.front().contains(desktop ? QStringLiteral("处理器") : QStringLiteral("CPU")),
                 qPrintable(asked.front()));
    }
    // The keep row leaves the typed text; the replace and empty rows get the CPU read from the
    // fixture.
    QCOMPARE(cpuField->text(), cpu);
    // Memory was empty in every row, so it is filled without asking.
    QCOMPARE(memoryField->text(), QStringLiteral("16GB DDR5 5200MHz"));
    QVERIFY2(result.startsWith(QStringLiteral("已从本机读取并填入")), qPrintable(result));
    if (desktop) {
        // Only the desktop page has a network card field.
        QCOMPARE(qobject_cast<QLineEdit*>(page(tab).controlById(rid::kDesktopNetworkCard))->text(),
                 QStringLiteral("Wi-Fi 6 无线网卡"));
    }
    // Name, price, theme and model are never touched.
    QCOMPARE(
        qobject_cast<QLineEdit*>(page(tab).controlById(desktop ? rid::kDesktopPrice : rid::kNotebookPrice))
            ->text(),
        QString());
}

// QTEST_MAIN creates the application and runs each private slot; the moc include is needed because
// Q_OBJECT is declared in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
