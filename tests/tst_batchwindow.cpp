// The batch against the window: a row gives the very file that typing the same values into the
// form gives, and the window's two commands work through their dialogs.
#include "TestSupport.h"
#include "WidgetTestSupport.h"
#include "core/batch/Plan.h"
#include "core/batch/Preparation.h"
#include "core/batch/Run.h"
#include "core/batch/TemplateSheet.h"
#include "core/pricecard/PriceCard.h"
#include "core/sheet/Csv.h"
#include "core/system/ProgramSettings.h"
#include "gui/BatchWindow.h"
#include "gui/PriceCardPanel.h"
#include "gui/SizeChooser.h"
#include "gui/WallpaperApp.h"
#include "gui/WallpaperDlg.h"
#include "gui/dialog/TabControl.h"
#include "gui/templates/ResourceIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <map>
#include <thread>

#include <sys/stat.h>

namespace {

using Cells = QList<QPair<QString, QString>>; // column, value

// Where each column is typed on each page; lists take the 1-based row.
const std::map<QString, int> kDesktopControls{
    {QStringLiteral("系列"), rid::kDesktopSeries},    {QStringLiteral("型号"), rid::kDesktopModel},
    {QStringLiteral("处理器"), rid::kDesktopCpu},     {QStringLiteral("内存"), rid::kDesktopMemory},
    {QStringLiteral("硬盘"), rid::kDesktopDisk},      {QStringLiteral("显卡"), rid::kDesktopGraphics},
    {QStringLiteral("操作系统"), rid::kDesktopOs},    {QStringLiteral("网卡"), rid::kDesktopNetworkCard},
    {QStringLiteral("显示器"), rid::kDesktopDisplay}, {QStringLiteral("价格"), rid::kDesktopPrice},
    {QStringLiteral("壁纸"), rid::kDesktopTheme},
};
// The notebook page's counterpart of kDesktopControls, with its own column names (产品名称, 推荐价格, CPU)
// beside the ones both pages share. controls.at() throws std::out_of_range for a column that
// neither map lists, so every column used in a test row must appear in the map for its category.
const std::map<QString, int> kNotebookControls{
    {QStringLiteral("型号"), rid::kNotebookModel},
    {QStringLiteral("产品名称"), rid::kNotebookProductName},
    {QStringLiteral("推荐价格"), rid::kNotebookPrice},
    {QStringLiteral("CPU"), rid::kNotebookCpu},
    {QStringLiteral("显示器"), rid::kNotebookDisplay},
    {QStringLiteral("显卡"), rid::kNotebookGraphics},
    {QStringLiteral("硬盘"), rid::kNotebookDisk},
    {QStringLiteral("内存"), rid::kNotebookMemory},
    {QStringLiteral("操作系统"), rid::kNotebookOs},
    {QStringLiteral("壁纸"), rid::kNotebookTheme},
};

// Gives an empty array both when the file cannot be opened and when it is empty. Callers that
// compare two files must first check that one of them is non-empty, or two missing files would
// compare equal.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Calls act on each modal window as it opens, until act says it is done with the last one.
void whileModalsOpen(const std::function<bool(QWidget*)>& act)
{
    // The timer is parented to qApp, so it outlives the caller's stack frame. The callers' act
    // lambdas capture test locals by reference. For that reason, each caller returns true on its
    // last dialog, which deletes the timer before those locals go out of scope.
    auto* const timer = new QTimer(qApp);
    // Shared so that every copy of the lambda sees the same last-handled dialog. Polling every 10
    // ms sees the same modal many times, and this makes act run once per dialog rather than once
    // per tick.
    auto seen = std::make_shared<QWidget*>(nullptr);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, seen, act] {
        // The top modal dialog, or nullptr between dialogs. Ticks with no dialog, or with the one
        // already handled, do nothing.
        QWidget* const modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == *seen) {
            return;
        }
        *seen = modal;
        if (act(modal)) {
            // deleteLater rather than delete, because this code runs inside the timer's own
            // timeout signal.
            timer->deleteLater();
        }
    });
    // The polling runs inside the nested event loops that each modal dialog's exec() starts. This
    // is how act reaches dialogs while the click that opened them has not yet returned.
    timer->start(10);
}

// The lines of a summary's list, none when it has no such list.
QStringList linesOf(QWidget* summary, const QString& list)
{
    // findChild searches recursively and matches on objectName, so the summary dialogs must name
    // their lists "problems", "notices" or "overflows" for the tests to find them.
    const auto* const edit = summary->findChild<QPlainTextEdit*>(list);
    // An existing but empty edit gives one empty string, not an empty list. Only a missing widget
    // yields an empty QStringList.
    return edit != nullptr ? edit->toPlainText().split(QLatin1Char('\n')) : QStringList();
}

// Writes rows as a CSV file; false when it cannot.
bool writeCsv(const QString& path, const QList<QStringList>& rows);

// Each row goes through platform::csvLine and ends in '\n', the last row included. The output is
// what the batch's own CSV reader must accept.
QString csvOf(const QList<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        text += platform::csvLine(row) + QLatin1Char('\n');
    }
    return text;
}

// False when the file cannot be opened or when nothing was written. An empty rows list therefore
// also gives false.
bool writeCsv(const QString& path, const QList<QStringList>& rows)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(csvOf(rows).toUtf8()) > 0;
}

// QT_TESTCASE_SOURCEDIR is joined by string-literal concatenation, so fixtures are read from the
// source tree whatever the build directory is.
const QString kSheets = QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/sheets/");

// Chooses size in a size list as a user does; empty: the design size.
void chooseSize(SizeChooser* chooser, QSize size)
{
    // Linear search on the size stored at Qt::UserRole + 1. An empty QSize matches only the item
    // whose stored size is empty, the design size.
    int index = 0;
    while (index < chooser->count() && chooser->itemData(index, Qt::UserRole + 1).toSize() != size) {
        ++index;
    }
    // A size the list does not offer fails the case here instead of silently leaving the current
    // choice.
    QVERIFY(index < chooser->count());
    chooser->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt emits only for user picks. Emitting it by
    // hand runs whatever the dialog connected to activated, just as a real choice would.
    Q_EMIT chooser->activated(index);
}

} // namespace

// Each private slot is a Qt Test case. init and cleanup run around every one, so each case starts
// with a fresh window, fresh fake services and reset batch size and moment.
class TestBatchWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all cases, so the environment it sets holds for the whole run.
    void initTestCase();
    void init();
    void cleanup();
    void rowGivesTheFormsFile_data();
    void rowGivesTheFormsFile();
    void windowMakesASheetAndSumsUp();
    void cancelEndsAfterTheFilesInFlight();
    void theWindowAnswersWhileTheSheetIsRead();
    void workbookSheetIsChosen_data();
    void workbookSheetIsChosen();
    void longTextsAreShrunkOrListed_data();
    void longTextsAreShrunkOrListed();
    void theRunTakesTheSizeAndMomentChosen_data();
    void theRunTakesTheSizeAndMomentChosen();
    void aMomentThatIsNotOneHoldsTheStart_data();
    void aMomentThatIsNotOneHoldsTheStart();
    void theStrictCheckIsTheWindowsOwn();
    void theStrictCheckRefusesWhatCannotBeChecked_data();
    void theStrictCheckRefusesWhatCannotBeChecked();
    void templateIsExported();
    void templateExportSaysWhyItFailed_data();
    void templateExportSaysWhyItFailed();

private:
    // Exports the template to path through the real dialogs; what the message box said.
    QString exportTemplate(const QString& path, const std::function<void()>& whenChosen = {});

    QTemporaryDir m_home;
    testing::FakeOutputServices m_services;
    std::unique_ptr<CWallpaperDlg> m_window;
};

void TestBatchWindow::initTestCase()
{
    // Narrows the temporary folder to owner-only (0700). XDG_RUNTIME_DIR is expected to have
    // exactly these permissions, and Qt warns when it does not.
    QVERIFY(QFile::setPermissions(m_home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.path()));
    // Set before setUpToolkit and before any settings object exists, so configuration kept through
    // the XDG location stays inside this temporary folder rather than the user's real one.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    CWallpaperApp::setUpToolkit();
}

void TestBatchWindow::init()
{
    // What an earlier case chose for the run's size and moment does not carry into the next.
    platform::ProgramSettings settings;
    settings.setValue(platform::Setting::BatchSize, QStringLiteral("design"));
    settings.setValue(platform::Setting::BatchAt, QString());
    // A fresh fake each time. The folders it recorded as opened and the save answer it was given
    // do not carry from one case to the next.
    m_services = testing::FakeOutputServices();
    m_window = std::make_unique<CWallpaperDlg>(m_services);
    QVERIFY(m_window->Create(nullptr));
    m_window->show();
    // The window must be active before a case clicks its buttons; whileModalsOpen reads
    // QApplication::activeModalWidget and expects the dialogs to open over it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestBatchWindow::cleanup()
{
    // Destroys the window before init builds the next one. theStrictCheckIsTheWindowsOwn relies on
    // the same order when it calls reset and init itself.
    m_window.reset();
}

void TestBatchWindow::rowGivesTheFormsFile_data()
{
    // The category decides the page, the controls map and the planBatch category column.
    QTest::addColumn<QString>("category");
    QTest::addColumn<Cells>("cells");
    // The index into imaging::kFileTypes. The save dialog answer uses the same choice as format +
    // 1.
    QTest::addColumn<int>("format"); // 0 PNG, 1 JPEG, 2 BMP
    const QString longText =
        QStringLiteral("很长的配置").repeated(60); // 300 units: cut to what a record holds
    // Row texts here are typed into controls as they stand. Where the control is a list, the value
    // is a 1-based row (for example 壁纸 "4" selects index 3).
    QTest::newRow("desktop, every field, price with its unit")
        << QStringLiteral("台式机")
        << Cells{{QStringLiteral("系列"), QStringLiteral("天逸")},
                 {QStringLiteral("型号"), QStringLiteral("510S-i5 (2025)")},
                 {QStringLiteral("处理器"), QStringLiteral("酷睿 i5-13400，六核")},
                 {QStringLiteral("内存"), QStringLiteral("16GB")},
                 {QStringLiteral("硬盘"), QStringLiteral("1TB 固态")},
                 {QStringLiteral("显卡"), QStringLiteral("RTX 4060")},
                 {QStringLiteral("操作系统"), QStringLiteral("Windows 11")},
                 {QStringLiteral("网卡"), QStringLiteral("千兆")},
                 {QStringLiteral("显示器"), QStringLiteral("23.8 英寸")},
                 {QStringLiteral("价格"), QStringLiteral(" 4999 元")},
                 {QStringLiteral("壁纸"), QStringLiteral("4")}}
        << 0;
    // Full-width digits and over-long texts must come out of the batch exactly as they come out of
    // the form; the test compares the two files byte for byte.
    QTest::newRow("desktop, full-width digits, long texts, JPEG")
        << QStringLiteral("台式机")
        << Cells{{QStringLiteral("系列"), longText},
                 {QStringLiteral("处理器"), longText},
                 {QStringLiteral("价格"), QStringLiteral("４９９９")},
                 {QStringLiteral("壁纸"), QStringLiteral("6")}}
        << 1;
    // 2147483647 is the largest 32-bit signed int.
    QTest::newRow("desktop, the highest price the page holds, BMP")
        << QStringLiteral("台式机")
        << Cells{{QStringLiteral("型号"), QStringLiteral("+X")},
                 {QStringLiteral("价格"), QStringLiteral("2147483647")}}
        << 2;
    // On the notebook page 型号 is one of the lists, so "3" picks its third row.
    QTest::newRow("notebook, a fraction and an emoji")
        << QStringLiteral("笔记本")
        << Cells{{QStringLiteral("型号"), QStringLiteral("3")},
                 {QStringLiteral("产品名称"), QStringLiteral("轻风 16 Pro 😀")},
                 {QStringLiteral("推荐价格"), QStringLiteral("5299.5")},
                 {QStringLiteral("CPU"), QStringLiteral("Ultra 7")},
                 {QStringLiteral("壁纸"), QStringLiteral("3")}}
        << 0;
    // "1500.00" checks that a zero fraction gives the same file from the sheet as from the form.
    QTest::newRow("notebook, a zero fraction, long name, JPEG")
        << QStringLiteral("笔记本")
        << Cells{{QStringLiteral("型号"), QStringLiteral("55")},
                 {QStringLiteral("产品名称"), longText},
                 {QStringLiteral("推荐价格"), QStringLiteral("1500.00")},
                 {QStringLiteral("显示器"), QStringLiteral("16 英寸")},
                 {QStringLiteral("壁纸"), QStringLiteral("8")}}
        << 1;
}

void TestBatchWindow::rowGivesTheFormsFile()
{
    QFETCH(QString, category);
    QFETCH(Cells, cells);
    QFETCH(int, format);
    const bool desktop = category == QStringLiteral("台式机");
    QTemporaryDir folder;

    // Typed into the form and generated through the save dialog.
    if (desktop) {
        // Only the desktop needs a tab switch. The notebook page is used as the window opens.
        m_window->tabControl()->setCurrentSelection(1);
    }
    WallpaperPage& page = desktop ? static_cast<WallpaperPage&>(m_window->desktopPage())
                                  : static_cast<WallpaperPage&>(m_window->notebookPage());
    const std::map<QString, int>& controls = desktop ? kDesktopControls : kNotebookControls;
    // A non-numeric value in a list column gives toInt() 0, and so index -1, which clears the
    // selection on both paths alike.
    for (const auto& [column, value] : cells) {
        QWidget* const control = page.controlById(controls.at(column));
        if (auto* const list = qobject_cast<QComboBox*>(control)) {
            list->setCurrentIndex(value.toInt() - 1);
        } else {
            // Any control that is not a combo box is taken to be a line edit. A different control
            // type would give nullptr here.
            qobject_cast<QLineEdit*>(control)->setText(value);
        }
    }
    // The answer carries a path without an extension and a 1-based filter number. The generated
    // file gets kFileTypes[format]'s extension, which is why it is read back under that name.
    m_services.saveAnswer = imaging::SaveDialogAnswer{folder.filePath(QStringLiteral("form")), format + 1};
    auto* const generate = qobject_cast<QPushButton*>(
        page.controlById(desktop ? rid::kDesktopGenerate : rid::kNotebookGenerate));
    generate->click();
    // The extension is appended as it stands, so it must carry its own dot for the file to be
    // found.
    const QString extension = imaging::kFileTypes.at(std::size_t(format)).extension.toString();
    const QByteArray typed = readAll(folder.filePath(QStringLiteral("form") + extension));
    QVERIFY(!typed.isEmpty());

    // The same values as a row of a sheet.
    QStringList header{QStringLiteral("类别"), QStringLiteral("文件名")};
    // 类别 and 文件名 come first, then the same columns in the same order as they were typed. "sheet"
    // only names the output, so the two files can sit in one folder.
    QStringList row{category, QStringLiteral("sheet")};
    for (const auto& [column, value] : cells) {
        header << column;
        row << value;
    }
    const batch::Plan plan = batch::planBatch(platform::sheetFromRows({header, row}),
                                              imaging::kFileTypes.at(std::size_t(format)).type);
    // No problems is expected even for the long texts, so a cut or refused cell fails here before
    // any file is compared.
    QVERIFY(plan.problems.isEmpty());
    batch::RunOptions options;
    options.folder = folder.path();
    options.format = imaging::kFileTypes.at(std::size_t(format)).type;
    // One data row gives exactly one job, at index 0.
    const batch::JobOutcome outcome = batch::makeWallpaper(plan.jobs.at(0), options);
    QVERIFY2(outcome.made, qPrintable(outcome.problem));
    // Byte equality, so any difference in drawing, encoding or file header between form and batch
    // fails the case.
    QVERIFY(readAll(outcome.path) == typed);
}

void TestBatchWindow::windowMakesASheetAndSumsUp()
{
    QTemporaryDir folder;
    const QString sheet = folder.filePath(QStringLiteral("价目表.csv"));
    QFile file(sheet);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The messages count the header as row 1. The second data row is therefore 第 3 行 and the
    // unknown theme in the third is 第 4 行.
    file.write(
        csvOf({{QStringLiteral("类别"), QStringLiteral("系列"), QStringLiteral("型号"),
                QStringLiteral("壁纸"), QStringLiteral("备注"), QStringLiteral("价格")},
               {QStringLiteral("台式机"),
                QStringLiteral("天逸"),
                QStringLiteral("510S"),
                QStringLiteral("1"),
                {},
                QStringLiteral("4999")},
               {QStringLiteral("笔记本"), {}, QStringLiteral("2"), {}, {}, QStringLiteral("5299")},
               {QStringLiteral("台式机"), {}, {}, QStringLiteral("桌面主题九"), {}, QStringLiteral("4999")}})
            .toUtf8());
    file.close();
    const QString out = folder.filePath(QStringLiteral("壁纸"));

    QString summary;
    QStringList problems;
    QStringList notices;
    QStringList listNames;
    // Starts true so the check below fails if the summary dialog never appears.
    bool overflowList = true;
    whileModalsOpen([&](QWidget* modal) {
        // Fills the setup dialog and presses 开始生成 as a user would, rather than calling accept, so
        // the button's own handling is exercised. Index 1 is the JPEG entry, matching the .jpg
        // files expected.
        if (auto* const setup = qobject_cast<BatchSetupDialog*>(modal)) {
            setup->sheetEdit()->setText(sheet);
            setup->folderEdit()->setText(out);
            setup->formatList()->setCurrentIndex(1);
            testing::buttonNamed(setup, QStringLiteral("开始生成"))->click();
            return false;
        }
        // The progress dialog is left to finish by itself. Returning false keeps polling for the
        // summary.
        if (qobject_cast<BatchProgressDialog*>(modal) != nullptr) {
            return false;
        }
        // Any other modal is taken as the summary, and every label's text is gathered into one
        // string for the checks below.
        for (QLabel* const label : modal->findChildren<QLabel*>()) {
            summary += label->text();
        }
        problems = linesOf(modal, QStringLiteral("problems"));
        notices = linesOf(modal, QStringLiteral("notices"));
        overflowList = modal->findChild<QPlainTextEdit*>(QStringLiteral("overflows")) != nullptr;
        for (const QPlainTextEdit* const list : modal->findChildren<QPlainTextEdit*>()) {
            listNames << list->accessibleName();
        }
        // Goes to the fake services, which only record the folder, as checked against
        // m_services.opened. Returning true ends the polling.
        testing::buttonNamed(modal, QStringLiteral("打开文件夹"))->click();
        return true;
    });
    // The click does not return until every dialog the batch opened has closed, so everything
    // below sees the finished run.
    m_window->batchButton()->click();

    QVERIFY2(summary.contains(QStringLiteral("生成了 2 张壁纸")), qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("1 行没有生成")), qPrintable(summary));
    // What the columns gave to note is not a row that failed.
    QCOMPARE(problems, QStringList{QStringLiteral("第 4 行，壁纸：没有名为“桌面主题九”的壁纸")});
    QCOMPARE(notices,
             (QStringList{QStringLiteral("不认识的列，已忽略：“备注”。"),
                          QStringLiteral("第 3 行是笔记本，没有填写产品名称：壁纸上不写产品名称。")}));
    QVERIFY(!overflowList); // every text fits
    QCOMPARE(listNames, (QStringList{QStringLiteral("没有生成的行"), QStringLiteral("表格提示")}));
    QCOMPARE(m_services.opened, QStringList{out});
    QStringList made = QDir(out).entryList(QDir::Files);
    made.sort();
    // Neither row has a 文件名 column. Names come from the row's series and model, and for the
    // notebook from row 2 of the model list.
    QCOMPARE(made, (QStringList{QStringLiteral("Murello 轻风 14 Pro.jpg"), QStringLiteral("天逸 510S.jpg")}));

    // The choices are there again next time.
    BatchSetupDialog again(m_window.get());
    QCOMPARE(again.sheetPath(), sheet);
    QCOMPARE(again.folder(), out);
    QCOMPARE(again.format(), imaging::FileType::Jpeg);
    QVERIFY(!again.overwrite());
}

// A sheet on a slow share is read off the window's thread: the progress says so, and Cancel stops
// the reading before anything is made or a folder is made for it. A pipe holds the reading back
// until Cancel has been clicked.
void TestBatchWindow::theWindowAnswersWhileTheSheetIsRead()
{
    QTemporaryDir folder;
    const QString sheet = folder.filePath(QStringLiteral("sheet.csv"));
    // Opening a FIFO for reading blocks until a writer opens it. The reading therefore stays
    // stuck, and the progress dialog stays up, until the writer thread starts.
    QVERIFY(::mkfifo(QFile::encodeName(sheet).constData(), 0600) == 0);
    const QString out = folder.filePath(QStringLiteral("out"));
    QString shownWhileReading;
    QString said;
    std::jthread writer;
    whileModalsOpen([&](QWidget* modal) {
        if (auto* const setup = qobject_cast<BatchSetupDialog*>(modal)) {
            setup->sheetEdit()->setText(sheet);
            setup->folderEdit()->setText(out);
            // accept is called directly; only the setup's result matters here, not its Start
            // button.
            setup->accept();
            return false;
        }
        if (auto* const progress = qobject_cast<BatchProgressDialog*>(modal)) {
            // Read before Cancel, while the reading is still blocked on the pipe.
            shownWhileReading = progress->findChild<QLabel*>()->text();
            // Cancel is clicked before the writer exists, so the cancel is in place before any row
            // can be read.
            testing::buttonNamed(progress, QStringLiteral("取消"))->click();
            // Captures sheet by value, so the thread does not depend on test locals. std::jthread
            // joins when writer goes out of scope at the end of the case.
            writer = std::jthread([sheet] {
                QFile pipe(sheet);
                if (pipe.open(QIODevice::WriteOnly)) {
                    pipe.write("类别,文件名,价格\n");
                    for (int row = 0; row < 5000; ++row) {
                        // 5000 small rows give the reader plenty to read after the pipe opens, so
                        // the cancel is seen as stopping a read with work left.
                        pipe.write(QByteArray("台式机,") + QByteArray::number(row) + ",4999\n");
                    }
                }
            });
            return false;
        }
        for (QLabel* const label : modal->findChildren<QLabel*>()) {
            said += label->text();
        }
        // Closing the summary, with true returned, ends the polling.
        modal->close();
        return true;
    });
    m_window->batchButton()->click();

    QCOMPARE(shownWhileReading, QStringLiteral("正在读取表格…"));
    QCOMPARE(said, QStringLiteral("已取消：没有生成壁纸。"));
    // A cancel during reading must not even create the output folder.
    QVERIFY(!QFileInfo::exists(out));
}

void TestBatchWindow::cancelEndsAfterTheFilesInFlight()
{
    QTemporaryDir folder;
    QList<QStringList> rows{{QStringLiteral("类别"), QStringLiteral("文件名"), QStringLiteral("价格")}};
    // 300 rows are enough that Cancel, clicked on the progress dialog's first appearance, arrives
    // long before the last file.
    for (int row = 0; row < 300; ++row) {
        rows << QStringList{QStringLiteral("台式机"), QString::number(row), QStringLiteral("4999")};
    }
    const QString sheet = folder.filePath(QStringLiteral("sheet.csv"));
    QFile file(sheet);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(csvOf(rows).toUtf8());
    file.close();
    const QString out = folder.filePath(QStringLiteral("out"));

    bool progressSeen = false;
    QString summary;
    whileModalsOpen([&](QWidget* modal) {
        if (auto* const setup = qobject_cast<BatchSetupDialog*>(modal)) {
            setup->sheetEdit()->setText(sheet);
            setup->folderEdit()->setText(out);
            // Index 2 is BMP. Every file's size then depends only on the wallpaper's dimensions,
            // which the whole-file check below relies on.
            setup->formatList()->setCurrentIndex(2);
            setup->accept();
            return false;
        }
        if (auto* const progress = qobject_cast<BatchProgressDialog*>(modal)) {
            progressSeen = true;
            testing::buttonNamed(progress, QStringLiteral("取消"))->click();
            return false;
        }
        for (QLabel* const label : modal->findChildren<QLabel*>()) {
            summary += label->text();
        }
        modal->close();
        return true;
    });
    m_window->batchButton()->click();

    QVERIFY(progressSeen);
    QVERIFY2(summary.contains(QStringLiteral("已取消")), qPrintable(summary));
    const QFileInfoList made = QDir(out).entryInfoList(QDir::Files);
    // Fewer than 300 shows that the cancel took effect. Zero files also passes, and the loop then
    // checks nothing.
    QVERIFY(made.size() < 300);
    for (const QFileInfo& info : made) {
        QVERIFY2(info.fileName().endsWith(QStringLiteral(".bmp")), qPrintable(info.fileName()));
        // Same-sized BMP images have the same byte count, so a half-written file would differ from
        // the first one.
        QCOMPARE(info.size(), made.front().size()); // whole files only
    }
}

void TestBatchWindow::workbookSheetIsChosen_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("names"); // as the list offers them
    QTest::addColumn<QString>("choice");    // empty: as the dialog opens
    QTest::addColumn<QStringList>("made");
    QTest::newRow("CSV: nothing to choose")
        << kSheets + QStringLiteral("utf8.csv") << QStringList() << QString()
        << QStringList{QStringLiteral("天逸 510S.png"), QStringLiteral("展示机 1.png")};
    QTest::newRow("workbook: the first sheet unless told")
        << kSheets + QStringLiteral("shop.xlsx")
        << QStringList{QStringLiteral("台式机"), QStringLiteral("笔记本")} << QString()
        << QStringList{QStringLiteral("天逸 510S.png"), QStringLiteral("展示机 1.png")};
    QTest::newRow("workbook: the second sheet chosen")
        << kSheets + QStringLiteral("shop.xlsx")
        << QStringList{QStringLiteral("台式机"), QStringLiteral("笔记本")} << QStringLiteral("笔记本")
        << QStringList{QStringLiteral("Murello 轻风 14.png")};
}

void TestBatchWindow::workbookSheetIsChosen()
{
    QFETCH(QString, sheet);
    QFETCH(QStringList, names);
    QFETCH(QString, choice);
    QFETCH(QStringList, made);
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("out"));
    QStringList offered;
    bool enabled = true;
    whileModalsOpen([&](QWidget* modal) {
        if (auto* const setup = qobject_cast<BatchSetupDialog*>(modal)) {
            setup->sheetEdit()->setText(sheet);
            setup->folderEdit()->setText(out);
            // PNG, matching the .png names expected from the fixtures.
            setup->formatList()->setCurrentIndex(0);
            // Read before any choice. For a CSV the list is empty.
            QComboBox* const list = setup->sheetNameList();
            for (int row = 0; row < list->count(); ++row) {
                offered << list->itemText(row);
            }
            enabled = list->isEnabled();
            if (!choice.isEmpty()) {
                // findText gives -1 for a name the list does not offer, which would leave no sheet
                // selected.
                list->setCurrentIndex(list->findText(choice));
            }
            setup->accept();
            return false;
        }
        if (qobject_cast<BatchProgressDialog*>(modal) != nullptr) {
            return false;
        }
        modal->close();
        return true;
    });
    m_window->batchButton()->click();

    QCOMPARE(offered, names);
    // The list is usable only when there is more than one sheet to choose from; a single sheet or
    // a CSV leaves it disabled.
    QCOMPARE(enabled, names.size() > 1);
    QStringList files = QDir(out).entryList(QDir::Files);
    files.sort();
    // Both lists are sorted, since entryList's order and the data's order need not agree.
    made.sort();
    QCOMPARE(files, made);
}

void TestBatchWindow::longTextsAreShrunkOrListed_data()
{
    QTest::addColumn<bool>("windowShrinks"); // the window's own choice
    QTest::addColumn<bool>("ticked");        // the batch's box clicked
    QTest::addColumn<bool>("listed");
    QTest::newRow("the window does not shrink") << false << false << true;
    QTest::newRow("the window shrinks") << true << false << false;
    QTest::newRow("shrunk for this batch only") << false << true << false;
}

void TestBatchWindow::longTextsAreShrunkOrListed()
{
    QFETCH(bool, windowShrinks);
    QFETCH(bool, ticked);
    QFETCH(bool, listed);
    // The window's own choice, which the batch dialog is expected to start from.
    m_window->previewPane()->shrinkBox()->setChecked(windowShrinks);
    QTemporaryDir folder;
    // Row 3's CPU fits only shrunk; row 2's fits as it is.
    const QString sheet = folder.filePath(QStringLiteral("sheet.csv"));
    QVERIFY(writeCsv(sheet,
                     {{QStringLiteral("类别"), QStringLiteral("型号"), QStringLiteral("推荐价格"),
                       QStringLiteral("CPU"), QStringLiteral("文件名")},
                      {QStringLiteral("笔记本"), QStringLiteral("2"), QStringLiteral("5299"),
                       QStringLiteral("酷睿 i5"), QStringLiteral("a")},
                      {QStringLiteral("笔记本"), QStringLiteral("2"), QStringLiteral("5299"),
                       QStringLiteral("英特尔 酷睿 i9-14900K 二十四核 三十二线程"), QStringLiteral("b")}}));
    const QString out = folder.filePath(QStringLiteral("out"));
    // Starts at the opposite value, so the check below fails if the setup dialog never opens.
    bool startedAs = !windowShrinks;
    QString summary;
    QStringList overflows;
    QString accessibleName;
    whileModalsOpen([&](QWidget* modal) {
        if (auto* const setup = qobject_cast<BatchSetupDialog*>(modal)) {
            setup->sheetEdit()->setText(sheet);
            setup->folderEdit()->setText(out);
            // Read before any click, to show the dialog opened with the window's choice.
            startedAs = setup->shrinkBox()->isChecked();
            if (ticked) {
                // A click toggles from the window's value. With ticked only set where the window
                // does not shrink, it turns shrinking on for this batch.
                setup->shrinkBox()->click();
            }
            setup->accept();
            return false;
        }
        if (qobject_cast<BatchProgressDialog*>(modal) != nullptr) {
            return false;
        }
        for (QLabel* const label : modal->findChildren<QLabel*>()) {
            summary += label->text();
        }
        // The summary may be a message box or a dialog with lists, so both kinds of text are
        // gathered.
        if (auto* const box = qobject_cast<QMessageBox*>(modal)) {
            summary += box->text();
        }
        overflows = linesOf(modal, QStringLiteral("overflows"));
        summary += linesOf(modal, QStringLiteral("problems")).join(QLatin1Char('\n'));
        if (const auto* const list = modal->findChild<QPlainTextEdit*>(QStringLiteral("overflows"))) {
            accessibleName = list->accessibleName();
        }
        modal->close();
        return true;
    });
    m_window->batchButton()->click();

    QCOMPARE(startedAs, windowShrinks);
    QVERIFY2(summary.contains(QStringLiteral("生成了 2 张壁纸")), qPrintable(summary));
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 2); // made either way
    // Overflowing texts are listed only when nothing shrank them, and their rows are still made.
    QCOMPARE(summary.contains(QStringLiteral("1 行有放不下的文字（已生成）：")), listed);
    if (listed) {
        QCOMPARE(overflows.size(), 1);
        // Row 3 counts the header as row 1, so it is the second data row, the long CPU text.
        QVERIFY2(overflows.front().startsWith(QStringLiteral("第 3 行，CPU：超出边框 ")),
                 qPrintable(overflows.front()));
        QCOMPARE(accessibleName, QStringLiteral("有放不下的文字的行"));
    } else {
        QVERIFY(overflows.isEmpty());
    }
    // The batch's box changes nothing in the window.
    QCOMPARE(m_window->previewPane()->shrinkToFit(), windowShrinks);
}

void TestBatchWindow::theRunTakesTheSizeAndMomentChosen_data()
{
    // The chosen size must give an image of exactly that size. Empty means the design size,
    // 1920x1200 below.
    QTest::addColumn<QSize>("size"); // empty: the design size
    QTest::addColumn<QString>("at"); // as typed
    QTest::addColumn<bool>("promotes");
    QTest::addColumn<QString>("said"); // in the summary; empty: nothing of the moment
    QTest::newRow("the design size, now") << QSize() << QString() << false << QString();
    // 2099-01-10 10:00 lies inside the row's 2099-01-01 to 2099-01-31 promotion, so the promotion
    // is drawn.
    QTest::newRow("a listed size, inside the promotion")
        << QSize(1366, 768) << QStringLiteral("2099-01-10 10:00") << true
        << QStringLiteral("促销按 2099年1月10日 10:00 判断。");
    // Surrounding spaces are trimmed, slashes are read as a date, and a date without a time is
    // read as 00:00. The day falls before the promotion starts, so no promotion is drawn.
    QTest::newRow("another size, a day alone before the promotion")
        << QSize(2560, 1600) << QStringLiteral(" 2098/12/31 ") << false
        << QStringLiteral("促销按 2098年12月31日 00:00 判断。");
}

// The size and the moment chosen make the very files the command line's --size and --at make, and
// are there again next time.
void TestBatchWindow::theRunTakesTheSizeAndMomentChosen()
{
    QFETCH(QSize, size);
    QFETCH(QString, at);
    QFETCH(bool, promotes);
    QFETCH(QString, said);
    QTemporaryDir folder;
    const QString sheet = folder.filePath(QStringLiteral("sheet.csv"));
    QVERIFY(writeCsv(sheet, {{QStringLiteral("类别"), QStringLiteral("型号"), QStringLiteral("推荐价格"),
                              QStringLiteral("促销语"), QStringLiteral("促销开始"),
                              QStringLiteral("促销结束"), QStringLiteral("文件名")},
                             {QStringLiteral("笔记本"), QStringLiteral("2"), QStringLiteral("5299"),
                              QStringLiteral("限时特惠"), QStringLiteral("2099-01-01"),
                              QStringLiteral("2099-01-31"), QStringLiteral("a")}}));
    const QString out = folder.filePath(QStringLiteral("out"));
    QString summary;
    whileModalsOpen([&](QWidget* modal) {
        if (auto* const setup = qobject_cast<BatchSetupDialog*>(modal)) {
            setup->sheetEdit()->setText(sheet);
            setup->folderEdit()->setText(out);
            setup->formatList()->setCurrentIndex(0);
            // chooseSize emits activated, so the dialog handles the size as a user pick.
            chooseSize(setup->sizeList(), size);
            setup->atEdit()->setText(at);
            setup->accept();
            return false;
        }
        if (qobject_cast<BatchProgressDialog*>(modal) != nullptr) {
            return false;
        }
        for (QLabel* const label : modal->findChildren<QLabel*>()) {
            summary += label->text();
        }
        modal->close();
        return true;
    });
    m_window->batchButton()->click();
    QVERIFY2(summary.contains(QStringLiteral("生成了 1 张壁纸")), qPrintable(summary));
    // A moment is mentioned in the summary only when one was typed.
    QCOMPARE(summary.contains(QStringLiteral("促销按")), !said.isEmpty());
    QVERIFY2(said.isEmpty() || summary.contains(said), qPrintable(summary));
    const QString made = QDir(out).filePath(QStringLiteral("a.png"));
    QCOMPARE(QImage(made).size(), size.isEmpty() ? QSize(1920, 1200) : size);

    // As the command line makes it.
    const pricecard::MomentReading moment = pricecard::readMoment(at, QDate::currentDate().year());
    const batch::Preparation prepared =
        batch::prepareBatch(sheet, QString(), folder.filePath(QStringLiteral("cli")), imaging::FileType::Png,
                            {}, moment.at.value_or(QDateTime()));
    QVERIFY(prepared.ready());
    QCOMPARE(prepared.plan.jobs.at(0).card.promotionRuns, promotes);
    batch::RunOptions options;
    options.folder = folder.filePath(QStringLiteral("cli"));
    options.size = size;
    const batch::JobOutcome outcome = batch::makeWallpaper(prepared.plan.jobs.at(0), options);
    QVERIFY2(outcome.made, qPrintable(outcome.problem));
    // The window's file and the command line's file must match byte for byte.
    QVERIFY(readAll(outcome.path) == readAll(made));

    BatchSetupDialog again(m_window.get());
    QCOMPARE(again.wallpaperSize(), size);
    // The moment is kept trimmed, so " 2098/12/31 " comes back as "2098/12/31".
    QCOMPARE(again.atEdit()->text(), at.trimmed());
    QCOMPARE(again.asOf(), moment.at.value_or(QDateTime()));
}

void TestBatchWindow::aMomentThatIsNotOneHoldsTheStart_data()
{
    QTest::addColumn<QString>("at");
    QTest::newRow("words") << QStringLiteral("明天");
    QTest::newRow("a day the month has not") << QStringLiteral("2026-02-30");
    QTest::newRow("an hour the day has not") << QStringLiteral("2026-12-31 25:00");
}

// Said under the time as the command line says it of --at; Start waits for a moment it can read.
void TestBatchWindow::aMomentThatIsNotOneHoldsTheStart()
{
    QFETCH(QString, at);
    QTemporaryDir folder;
    // Built but never exec'd; its widgets and accept are driven directly.
    BatchSetupDialog setup(m_window.get());
    setup.sheetEdit()->setText(folder.filePath(QStringLiteral("sheet.csv")));
    setup.folderEdit()->setText(folder.filePath(QStringLiteral("out")));
    QAbstractButton* const start = testing::buttonNamed(&setup, QStringLiteral("开始生成"));
    // Start only needs paths to be filled in, not an existing sheet, so it is enabled before the
    // moment is typed.
    QVERIFY(start->isEnabled());

    setup.atEdit()->setText(at);
    const QString problem = pricecard::readMoment(at, QDate::currentDate().year()).problem;
    QVERIFY(!problem.isEmpty());
    // The note shows exactly the problem readMoment reports, the same wording the command line
    // gives for --at.
    QCOMPARE(setup.atNote()->text(), problem);
    QVERIFY(!start->isEnabled());
    // accept is refused while the moment cannot be read. The result stays Rejected and no output
    // folder is made.
    setup.accept();
    QCOMPARE(setup.result(), int(QDialog::Rejected));
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("out"))));

    setup.atEdit()->setText(QStringLiteral("2026-12-20 10:00"));
    QCOMPARE(setup.atNote()->text(), QStringLiteral("读作：2026年12月20日 10:00"));
    QVERIFY(start->isEnabled());
    setup.atEdit()->clear();
    // An empty field clears the note and means no fixed moment, so asOf is invalid.
    QCOMPARE(setup.atNote()->text(), QString());
    QVERIFY(!setup.asOf().isValid());
}

// One choice for the window's cards and the batch's rows: ticked in either, there in the other and
// in the next run.
void TestBatchWindow::theStrictCheckIsTheWindowsOwn()
{
    QCheckBox* const windows = m_window->priceCardPanel()->strictBox();
    // Unticked first, so the click always ends ticked and goes through the box's user path.
    windows->setChecked(false);
    windows->click();
    {
        BatchSetupDialog setup(m_window.get());
        // The window's subsidy rules too, said where they are changed.
        QCOMPARE(setup.rulesNote()->text(),
                 QStringLiteral(
                     "国补按 2026年 全国 的规则计算（程序内置）；要更换，请在“促销与二维码”的“设置”里选择"
                     "补贴规则文件。"));
        QVERIFY(setup.strictBox()->isChecked());
        QVERIFY(setup.strict());
        // Unticking in the dialog changes its own value at once but is not kept, because the
        // dialog is then rejected.
        setup.strictBox()->click();
        QVERIFY(!setup.strict());
        // Cancelled: nothing changes.
        setup.reject();
    }
    // A new dialog still starts ticked, so the rejected change was not saved.
    QVERIFY(BatchSetupDialog(m_window.get()).strict());

    QTemporaryDir folder;
    {
        BatchSetupDialog setup(m_window.get());
        setup.sheetEdit()->setText(folder.filePath(QStringLiteral("sheet.csv")));
        setup.folderEdit()->setText(folder.filePath(QStringLiteral("out")));
        // Unticked and accepted, so this time the choice is saved.
        setup.strictBox()->click();
        setup.accept();
        QCOMPARE(setup.result(), int(QDialog::Accepted));
    }
    // The window is rebuilt. init resets only the batch size and moment, so the strict choice must
    // come back from the saved settings.
    m_window.reset();
    init();
    QVERIFY(!m_window->priceCardPanel()->strictBox()->isChecked());
    QVERIFY(!BatchSetupDialog(m_window.get()).strict());
}

void TestBatchWindow::theStrictCheckRefusesWhatCannotBeChecked_data()
{
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("basis");
    QTest::addColumn<bool>("refused");
    QTest::newRow("not strict: made, and said") << false << QString() << false;
    QTest::newRow("strict: the row refused") << true << QString() << true;
    QTest::newRow("strict, the shop's own basis: made")
        << true << QStringLiteral("12月1日至7日售价") << false;
}

// A crossed-out price nothing is known of, as --strict treats it or not.
void TestBatchWindow::theStrictCheckRefusesWhatCannotBeChecked()
{
    QFETCH(bool, strict);
    QFETCH(QString, basis);
    QFETCH(bool, refused);
    QTemporaryDir folder;
    const QString sheet = folder.filePath(QStringLiteral("sheet.csv"));
    QVERIFY(writeCsv(sheet, {{QStringLiteral("类别"), QStringLiteral("型号"), QStringLiteral("推荐价格"),
                              QStringLiteral("原价"), QStringLiteral("划线价说明"), QStringLiteral("促销价"),
                              QStringLiteral("文件名")},
                             {QStringLiteral("笔记本"), QStringLiteral("2"), QStringLiteral("5299"),
                              QStringLiteral("6499"), basis, QStringLiteral("4599"), QStringLiteral("a")}}));
    const QString out = folder.filePath(QStringLiteral("out"));
    QStringList problems;
    QStringList notices;
    whileModalsOpen([&](QWidget* modal) {
        if (auto* const setup = qobject_cast<BatchSetupDialog*>(modal)) {
            setup->sheetEdit()->setText(sheet);
            setup->folderEdit()->setText(out);
            setup->formatList()->setCurrentIndex(0);
            setup->strictBox()->setChecked(strict);
            setup->accept();
            return false;
        }
        if (qobject_cast<BatchProgressDialog*>(modal) != nullptr) {
            return false;
        }
        problems = linesOf(modal, QStringLiteral("problems"));
        notices = linesOf(modal, QStringLiteral("notices"));
        modal->close();
        return true;
    });
    m_window->batchButton()->click();
    // The strict choice is saved by the accepted run and init does not reset it, so it is turned
    // off here for the cases that follow.
    platform::ProgramSettings().setValue(platform::Setting::StrictCheck, false);

    const QString unchecked = QStringLiteral("划线价 6499 元无法核对：");
    // a.png exists exactly when the row was not refused.
    QCOMPARE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("a.png"))), !refused);
    if (!basis.isEmpty()) {
        QVERIFY(problems.isEmpty());
        QVERIFY(!notices.join(QLatin1Char('\n')).contains(unchecked));
    } else if (refused) {
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.front().startsWith(QStringLiteral("第 2 行")) &&
                     problems.front().contains(unchecked) &&
                     problems.front().contains(QStringLiteral("严格核对时不画无法核对的划线价")),
                 qPrintable(problems.front()));
    } else {
        QVERIFY(problems.isEmpty());
        QVERIFY2(notices.join(QLatin1Char('\n')).contains(unchecked),
                 qPrintable(notices.join(QLatin1Char('\n'))));
    }
}

QString TestBatchWindow::exportTemplate(const QString& path, const std::function<void()>& whenChosen)
{
    QString said;
    whileModalsOpen([&](QWidget* modal) {
        // Only a widget-based file dialog can be found this way as the active modal.
        if (auto* const dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->selectFile(path);
            if (whenChosen) {
                // Runs after the file is chosen and before the dialog closes, so a case can change
                // the disk between the choice and the save.
                whenChosen();
            }
            // A queued accept runs after this timer slot returns, from the dialog's own event
            // loop.
            QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
            return false;
        }
        // Any modal after the file dialog is taken to be the export's message box.
        said = qobject_cast<QMessageBox*>(modal)->text();
        modal->close();
        return true;
    });
    m_window->templateButton()->click();
    return said;
}

void TestBatchWindow::templateIsExported()
{
    QTemporaryDir folder;
    const QString chosen = folder.filePath(QStringLiteral("价目表"));
    // Chosen without an extension. The export is expected to add .csv and to name the saved path
    // in its message.
    const QString said = exportTemplate(chosen);

    const QString saved = chosen + QStringLiteral(".csv");
    QVERIFY2(said.contains(saved), qPrintable(said));
    const platform::SheetReading reading = platform::readSheet(saved);
    QVERIFY(reading.sheet);
    const batch::Plan plan = batch::planBatch(*reading.sheet, imaging::FileType::Png);
    // The template must plan cleanly, with no problems and no notices.
    QVERIFY(plan.problems.isEmpty() && plan.notices.isEmpty());
    // It yields two jobs.
    QCOMPARE(plan.jobs.size(), 2);
}

void TestBatchWindow::templateExportSaysWhyItFailed_data()
{
    // The folder is then created inside a temporary home.
    QTest::addColumn<QString>("folder"); // empty: one that is removed once chosen
    QTest::addColumn<QString>("reason");
    // %1 is filled with the folder path before comparing.
    QTest::newRow("removed folder") << QString()
                                    << QStringLiteral("保存文件时出错，错误代码：10\n文件夹“%1”不存在");
    // Creating a file in /proc/sys is refused.
    QTest::newRow("no permission") << QStringLiteral("/proc/sys")
                                   << QStringLiteral("保存文件时出错，错误代码：12\n没有权限写入“%1”");
}

void TestBatchWindow::templateExportSaysWhyItFailed()
{
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    QTemporaryDir home;
    const bool removed = folder.isEmpty();
    if (removed) {
        folder = home.filePath(QStringLiteral("U盘"));
        QVERIFY(QDir().mkpath(folder));
    }
    const QString said = exportTemplate(QDir(folder).filePath(QStringLiteral("价目表.csv")), [&] {
        if (removed) {
            // Removed after the dialog has accepted the path but before the save runs, so the save
            // finds no folder.
            QDir(folder).removeRecursively(); // the stick pulled out before the save
        }
    });
    // The whole message must match, including the folder path.
    QCOMPARE(said, reason.arg(folder));
    // Nothing is left behind when the save fails.
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("价目表.csv"))));
}

// QTEST_MAIN creates the application object the window needs. The moc include is required because
// the class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestBatchWindow)
#include "tst_batchwindow.moc"
