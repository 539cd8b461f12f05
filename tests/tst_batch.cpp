// Wallpapers from a spreadsheet: rows read into the pages' forms, safe and unique file names,
// existing files kept, and the command line's statuses and messages with no display at all.
#include "TestSupport.h"
#include "core/batch/Plan.h"
#include "core/batch/Run.h"
#include "core/batch/TemplateSheet.h"
#include "core/catalog/NotebookCatalog.h"
#include "core/imaging/ShopPicture.h"
#include "core/page/FormLabels.h"
#include "core/page/PageFields.h"
#include "core/page/PriceReading.h"
#include "core/sheet/Csv.h"
#include "core/wallpaper/Composer.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookWallpaper.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

using namespace batch;

namespace {

// Folder of sample sheets beside the test sources. QT_TESTCASE_SOURCEDIR is pasted in as a string
// literal at compile time, so fixture paths are formed by plain concatenation and the trailing
// slash is required.
const QString kFixtures = QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/sheets/");

platform::Sheet sheetOf(const QList<QStringList>& rows)
{
    // Wraps rows held in memory as a platform::Sheet so planBatch can be tested without writing
    // any file; the lists are placed in order, the first one at sheet row 1.
    return platform::sheetFromRows(rows);
}

// The same with a price column, for the tests that are about something else.
platform::Sheet pricedSheetOf(QList<QStringList> rows)
{
    // rows[0] must exist, so an empty list cannot be passed; every later row gets the price 4999
    // at the end, which is accepted for both pages.
    rows[0] << QStringLiteral("价格");
    for (qsizetype row = 1; row < rows.size(); ++row) {
        rows[row] << QStringLiteral("4999");
    }
    return sheetOf(rows);
}

// Small backgrounds: the tests here are about which files come out, not about their pictures.
QImage smallBackground(QStringView)
{
    // Every theme key gets the same 64 x 40 grey surface, so runBatch cases spend no time on real
    // backgrounds; the key is ignored.
    return testing::greySurface(64, 40);
}

QStringList filesIn(const QString& folder)
{
    // Hidden and system files are listed as well, so a stray dot-file or temporary file left in an
    // output folder makes a comparison fail. A folder that does not exist lists as empty, and the
    // sort removes any dependence on the file system's order.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array, so two missing files compare equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The real program, with no display of any kind in its environment.
struct Run {
    // Exit code of the child, or -1 when it crashed, timed out or never started; a default Run is
    // what runProgram returns on a timeout.
    int status = -1;
    // Everything the child wrote to standard error, decoded as UTF-8. The batch command writes its
    // progress lines, notices, row problems and summary there, so tests search this text for whole
    // messages.
    QString errors;
};

// Runs the program named by WALLPAPER_BINARY with batch put before the arguments, in directory
// when one is given. Display variables are removed and the extra variables are then added over the
// copied environment.
Run runProgram(const QStringList& arguments, const QString& directory = {},
               const QMap<QString, QString>& variables = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these three gone the child has no display to reach, so a run that succeeds shows that
    // the batch path does not depend on one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    // The extra variables are inserted after the removals and override copied ones;
    // aPriceNoFontDrawsIsNotMade uses this to hand the child its own FONTCONFIG_FILE.
    for (auto variable = variables.constBegin(); variable != variables.constEnd(); ++variable) {
        environment.insert(variable.key(), variable.value());
    }
    process.setProcessEnvironment(environment);
    if (!directory.isEmpty()) {
        process.setWorkingDirectory(directory);
    }
    process.start(qEnvironmentVariable("WALLPAPER_BINARY"), QStringList{QStringLiteral("batch")} + arguments);
    // Two minutes bound a hung child. On timeout it is killed and reaped, and the default Run,
    // with status -1 and no text, makes the caller's comparison fail instead of blocking the
    // suite.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // After a crash the exit code means nothing, so it is reported as -1, the same as a timeout.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

// Writes the text as UTF-8 with no byte-order mark, truncating any file already there; false when
// the file cannot be opened or write reports an error.
bool writeText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

} // namespace

// Tests of the batch command: planBatch turning sheet rows into page forms and file names,
// runBatch writing files, the background cache and shop pictures, and the real program's exit
// statuses and messages. Each case gets a fresh data folder from init.
class TestBatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void rowsBecomeForms();
    void rowProblemsNameRowAndColumn_data();
    void rowProblemsNameRowAndColumn();
    void everyTextColumnReachesTheForm_data();
    void everyTextColumnReachesTheForm();
    void theFirstOfTwoBadCellsIsTheProblem_data();
    void theFirstOfTwoBadCellsIsTheProblem();
    void aHeaderWrittenTwice_data();
    void aHeaderWrittenTwice();
    void notesAroundTheList_data();
    void notesAroundTheList();
    void aShopSheetWithItsNotesIsMadeWhole();
    void headerNoticesAndTheCategoryFromIt();
    void headerIsFound_data();
    void headerIsFound();
    void pricesAreDrawnAsWritten_data();
    void pricesAreDrawnAsWritten();
    void theHardwareRowIsReadWhole();
    void fileNames_data();
    void fileNames();
    void equalNamesAreMadeUnique();
    void hostileNamesStayInTheFolder();
    void existingFilesAreKeptUnlessReplacing();
    void aNameThatReadsTheSameIsTaken_data();
    void aNameThatReadsTheSameIsTaken();
    void threadsMakeTheSameFilesAndStopLeavesTheRest();
    void templateReadsBack_data();
    void templateReadsBack();
    void commandLineStatuses_data();
    void commandLineStatuses();
    void interruptFinishesTheFilesInFlight();
    void shrinkDrawsAsTheWindowDoes();
    void whatAKilledBatchLeftIsRemoved();
    void killedWithoutUnnamedFilesNothingIsLeftOrDamaged();
    void ownBackgroundCoversTheWallpaper();
    void ownBackgroundIsCheckedFirst_data();
    void ownBackgroundIsCheckedFirst();
    void ownBackgroundIsHandedToItsLastWallpaper();
    void ownBackgroundIsCutWhereItLies_data();
    void ownBackgroundIsCutWhereItLies();
    void eachRowAtItsOwnSize();
    void aRunMakesEachBackgroundOnce_data();
    void aRunMakesEachBackgroundOnce();
    void aKeptBackgroundIsNeverDrawnOn_data();
    void aKeptBackgroundIsNeverDrawnOn();
    void keptBackgroundsStayInTheirBudget();
    void priceCardsAreDrawnAsOfTheRunsMoment();
    void promotionDatesFromASpreadsheetProgram_data();
    void promotionDatesFromASpreadsheetProgram();
    void aPriceNoFontDrawsIsNotMade_data();
    void aPriceNoFontDrawsIsNotMade();

private:
    // The XDG data folder for the current case. Replacing it in init destroys the previous case's
    // QTemporaryDir, which removes that case's folder.
    std::unique_ptr<QTemporaryDir> m_data;
};

void TestBatch::init()
{
    // Each case its own data folder: the price history one case's runs leave would otherwise be
    // the evidence a later case's crossed-out prices are held to.
    m_data = std::make_unique<QTemporaryDir>();
    QVERIFY(m_data->isValid());
    // Points this process's data home at the fresh folder. runProgram copies the system
    // environment at call time, so children started later in the case see it too.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data->path()));
}

void TestBatch::rowsBecomeForms()
{
    // Theme and model cells are 1-based numbers or names, kept as 0-based rows. Wallpaper 3 gives
    // themeRow 2, the fifth desktop theme's name gives 4, the eighth notebook theme's name gives
    // 7, and model 2 gives modelRow 1. The header mixes 型号 with a full-width colon and a
    // lower-case cpu label, and both are read as the page's fields.
    const Plan plan =
        planBatch(sheetOf({{QStringLiteral("类别"), QStringLiteral("系列"), QStringLiteral("型号："),
                            QStringLiteral("处理器"), QStringLiteral("价格"), QStringLiteral("壁纸"),
                            QStringLiteral("产品名称"), QStringLiteral("cpu")},
                           {QStringLiteral("台式机"),
                            QStringLiteral("天逸"),
                            QStringLiteral("510S"),
                            QStringLiteral(" i5 "),
                            QStringLiteral("4999"),
                            QStringLiteral("3"),
                            {},
                            {}},
                           {QStringLiteral("家用台式机/一体机"),
                            {},
                            {},
                            {},
                            QStringLiteral("3999"),
                            QStringLiteral(" 桌面主题五 "),
                            {},
                            {}},
                           {QStringLiteral("一体机"), {}, {}, {}, QStringLiteral("3999"), {}, {}, {}},
                           {QStringLiteral("笔记本"),
                            {},
                            QStringLiteral("2"),
                            {},
                            QStringLiteral("5299.5"),
                            QStringLiteral("笔记本主题八"),
                            QStringLiteral("轻风"),
                            {}},
                           {QStringLiteral("商用笔记本"),
                            {},
                            QStringLiteral("murello  轻风 14 PRO"),
                            {},
                            QStringLiteral("6999"),
                            {},
                            {},
                            {}},
                           {QStringLiteral("笔记本"),
                            {},
                            QStringLiteral("轻风 16 Pro"),
                            {},
                            QStringLiteral("7999"),
                            {},
                            {},
                            QStringLiteral("U7\n二十核")}}),
                  imaging::FileType::Jpeg);
    // Joining the problems into the failure message shows every refused row at once, not just that
    // the list was not empty.
    QVERIFY2(plan.problems.isEmpty(), qPrintable(plan.problems.join(QLatin1Char('\n'))));
    QCOMPARE(plan.jobs.size(), 6);

    const Job& desktop = plan.jobs[0];
    // rowNumber counts the header as row 1, as a spreadsheet shows it, so the first data row is 2.
    QCOMPARE(desktop.rowNumber, 2);
    QCOMPARE(desktop.page, Page::Desktop);
    QCOMPARE(desktop.desktop.themeRow, 2);
    QCOMPARE(desktop.desktop.series, QStringLiteral("天逸"));
    QCOMPARE(desktop.desktop.cpu, QStringLiteral("i5")); // blanks around a cell do not count
    QCOMPARE(desktop.desktop.price, QStringLiteral("4999"));
    // With no file name or product name filled, the name is the series and the model joined by a
    // blank, plus the extension of the file type passed to planBatch.
    QCOMPARE(desktop.fileName, QStringLiteral("天逸 510S.jpg"));
    QCOMPARE(plan.jobs[1].desktop.themeRow, 4);
    QCOMPARE(plan.jobs[2].desktop.themeRow, 0); // an empty theme: the list's first, as the form opens
    // The 一体机 category is taken as the desktop page.
    QCOMPARE(plan.jobs[2].page, Page::Desktop);

    const Job& notebook = plan.jobs[3];
    QCOMPARE(notebook.page, Page::Notebook);
    QCOMPARE(notebook.notebook.modelRow, 1);
    QCOMPARE(notebook.notebook.themeRow, 7);
    QCOMPARE(notebook.notebook.price, QStringLiteral("5299.5"));
    // A notebook's product name is used for the file name ahead of its model.
    QCOMPARE(notebook.fileName, QStringLiteral("轻风.jpg"));
    QCOMPARE(plan.jobs[4].notebook.modelRow, 1); // by name, ignoring case and doubled blanks
    QCOMPARE(plan.jobs[4].fileName,
             QStringLiteral("Murello 轻风 14 Pro.jpg")); // no product name: the model's
    // Of the pages' two labels of a field, the filled column is read; a line break is a blank.
    QCOMPARE(plan.jobs[5].notebook.modelRow, 2);
    QCOMPARE(plan.jobs[5].notebook.cpu, QStringLiteral("U7 二十核"));
}

// Each problem names the row as a spreadsheet numbers it and the column under the header's own
// label. The counts in the messages come from the page's lists: six desktop themes, eight notebook
// themes and 55 notebook models.
void TestBatch::rowProblemsNameRowAndColumn_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("problem");
    const QStringList header{QStringLiteral("类别"), QStringLiteral("型号"), QStringLiteral("壁纸"),
                             QStringLiteral("价格")};
    QTest::newRow("theme by a name not in the list")
        << header << QStringList{QStringLiteral("台式机"), {}, QStringLiteral("桌面主题九")}
        << QStringLiteral("第 2 行，壁纸：没有名为“桌面主题九”的壁纸");
    QTest::newRow("theme by a number past the list")
        << header << QStringList{QStringLiteral("台式机"), {}, QStringLiteral("7")}
        << QStringLiteral("第 2 行，壁纸：没有第 7 个壁纸（共 6 个）");
    QTest::newRow("theme number 0") << header
                                    << QStringList{QStringLiteral("笔记本"), QStringLiteral("1"),
                                                   QStringLiteral("0")}
                                    << QStringLiteral("第 2 行，壁纸：没有第 0 个壁纸（共 8 个）");
    QTest::newRow("a desktop theme on the notebook page")
        << header << QStringList{QStringLiteral("笔记本"), QStringLiteral("1"), QStringLiteral("桌面主题一")}
        << QStringLiteral("第 2 行，壁纸：没有名为“桌面主题一”的壁纸");
    QTest::newRow("notebook without a model")
        << header << QStringList{QStringLiteral("笔记本"), {}, {}}
        << QStringLiteral("第 2 行，型号：请填写型号（型号列表里的名称或序号）");
    QTest::newRow("notebook, and the sheet has no model column")
        << QStringList{QStringLiteral("类别"), QStringLiteral("壁纸"), QStringLiteral("价格")}
        << QStringList{QStringLiteral("笔记本"), {}, QStringLiteral("5")}
        << QStringLiteral("第 2 行，型号：请填写型号（型号列表里的名称或序号）");
    QTest::newRow("notebook model not in the catalog")
        << header << QStringList{QStringLiteral("笔记本"), QStringLiteral("轻风 99"), {}}
        << QStringLiteral("第 2 行，型号：没有名为“轻风 99”的型号");
    QTest::newRow("notebook model number past the catalog")
        << header << QStringList{QStringLiteral("笔记本"), QStringLiteral("56"), {}}
        << QStringLiteral("第 2 行，型号：没有第 56 个型号（共 55 个）");
    QTest::newRow("unknown category")
        << header << QStringList{QStringLiteral("平板"), {}, {}}
        << QStringLiteral("第 2 行，类别：不认识“平板”，请填写“台式机”或“笔记本”");
    // 推荐价格 is the notebook page's price label and 价格 the desktop's. Since the header fits both
    // pages, an empty category cannot be settled from it.
    QTest::newRow("no category, and the header fits both pages")
        << (header + QStringList{QStringLiteral("推荐价格")}) << QStringList{{}, QStringLiteral("1"), {}}
        << QStringLiteral("第 2 行，类别：请填写“台式机”或“笔记本”");
    // 价格 and 推荐价格 are the two pages' labels of one price field, so filling both with different
    // values is refused, and the message names both labels and quotes both values.
    QTest::newRow("the pages' two labels of a field filled differently")
        << QStringList{QStringLiteral("类别"), QStringLiteral("价格"), QStringLiteral("推荐价格")}
        << QStringList{QStringLiteral("台式机"), QStringLiteral("4999"), QStringLiteral("5999")}
        << QStringLiteral(
               "第 2 行，价格 / 推荐价格：“价格”列和“推荐价格”列填的不一样（“4999”和“5999”），请只填一列");
    // Only 推荐价格 is present, and it is left empty, so the missing price is reported under that
    // label.
    QTest::newRow("no price column") << QStringList{QStringLiteral("类别"), QStringLiteral("型号"),
                                                    QStringLiteral("推荐价格")}
                                     << QStringList{QStringLiteral("笔记本"), QStringLiteral("1"), {}}
                                     << QStringLiteral("第 2 行，推荐价格：没有填写价格");
}

void TestBatch::rowProblemsNameRowAndColumn()
{
    QFETCH(QStringList, header);
    QFETCH(QStringList, row);
    QFETCH(QString, problem);
    // A desktop row that is made, whatever the columns.
    QStringList made;
    for (const QString& column : header) {
        // A third row is built to fit whatever header the case has: a desktop with price 4999 and
        // every other cell empty. It shows that one refused row neither stops planning nor shifts
        // the row numbers after it.
        made << (column == QStringLiteral("类别") ? QStringLiteral("台式机")
                 : column == QStringLiteral("价格") || column == QStringLiteral("推荐价格")
                     ? QStringLiteral("4999")
                     : QString());
    }
    const Plan plan = planBatch(sheetOf({header, row, made}), imaging::FileType::Png);
    QCOMPARE(plan.problems, QStringList{problem});
    // The other rows are still made.
    QCOMPARE(plan.jobs.size(), 1);
    QCOMPARE(plan.jobs[0].rowNumber, 3);
}

void TestBatch::everyTextColumnReachesTheForm_data()
{
    QTest::addColumn<Page>("page");
    QTest::newRow("desktop") << Page::Desktop;
    QTest::newRow("notebook") << Page::Notebook;
}

void TestBatch::everyTextColumnReachesTheForm()
{
    QFETCH(Page, page);
    // Each text column of the page under its sheet name, each cell its own text.
    QStringList header{QStringLiteral("类别"), QStringLiteral("型号"), QStringLiteral("价格")};
    QStringList row{page == Page::Desktop ? QStringLiteral("台式机") : QStringLiteral("笔记本"),
                    QStringLiteral("1"), QStringLiteral("4999")};
    // The header is grown from every text field's sheet name for the page. Each cell holds its own
    // label plus a suffix, so a field mapped to the wrong column or to none fails under its own
    // name.
    const std::vector<FieldKey> texts = formTextsInReadingOrder(page);
    QVERIFY(!texts.empty());
    for (const FieldKey key : texts) {
        const QString name = pageField(key).on(page).sheetName().toString();
        // Fields whose sheet name is already one of the three fixed columns are skipped, so the
        // category, model and price keep values that make the row valid.
        if (!header.contains(name)) {
            header << name;
            row << QStringLiteral("%1的值").arg(name);
        }
    }
    const Plan plan = planBatch(sheetOf({header, row}), imaging::FileType::Png);
    QCOMPARE(plan.problems, QStringList());
    QCOMPARE(plan.jobs.size(), 1);
    Job job = plan.jobs[0];
    for (const FieldKey key : texts) {
        const QString name = pageField(key).on(page).sheetName().toString();
        // formText gives a QString pointer into the form, so it is called on job, a non-const
        // copy, rather than on the const plan; a null pointer fails with the field's sheet name.
        QString* const text =
            page == Page::Desktop ? formText(job.desktop, key) : formText(job.notebook, key);
        QVERIFY2(text != nullptr, qPrintable(name));
        QCOMPARE(*text, row[header.indexOf(name)]);
    }
}

void TestBatch::theFirstOfTwoBadCellsIsTheProblem_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("bad"); // two columns whose cells cannot be drawn
    QTest::addColumn<QString>("reported");
    // A row is read in the order its page's form was always read, which is neither the template's
    // columns nor the order the configuration is filled in.
    QTest::newRow("desktop: the OS before the display")
        << QStringLiteral("台式机") << QStringList{QStringLiteral("显示器"), QStringLiteral("操作系统")}
        << QStringLiteral("操作系统");
    QTest::newRow("desktop: the network card before the display")
        << QStringLiteral("台式机") << QStringList{QStringLiteral("显示器"), QStringLiteral("网卡")}
        << QStringLiteral("网卡");
    QTest::newRow("desktop: the series before the CPU")
        << QStringLiteral("台式机") << QStringList{QStringLiteral("处理器"), QStringLiteral("系列")}
        << QStringLiteral("系列");
    QTest::newRow("notebook: the graphics before the memory")
        << QStringLiteral("笔记本") << QStringList{QStringLiteral("内存"), QStringLiteral("显卡")}
        << QStringLiteral("显卡");
    QTest::newRow("notebook: the graphics before the display")
        << QStringLiteral("笔记本") << QStringList{QStringLiteral("显示器"), QStringLiteral("显卡")}
        << QStringLiteral("显卡");
    QTest::newRow("notebook: the product name before the CPU")
        << QStringLiteral("笔记本") << QStringList{QStringLiteral("处理器"), QStringLiteral("产品名称")}
        << QStringLiteral("产品名称");
    QTest::newRow("notebook: the display before a selling point")
        << QStringLiteral("笔记本") << QStringList{QStringLiteral("卖点1"), QStringLiteral("显示器")}
        << QStringLiteral("显示器");
    QTest::newRow("the page's texts before the price card")
        << QStringLiteral("台式机") << QStringList{QStringLiteral("促销语"), QStringLiteral("显卡")}
        << QStringLiteral("显卡");
    QTest::newRow("the price card in its own order")
        << QStringLiteral("笔记本") << QStringList{QStringLiteral("二维码说明"), QStringLiteral("促销语")}
        << QStringLiteral("促销语");
}

void TestBatch::theFirstOfTwoBadCellsIsTheProblem()
{
    QFETCH(QString, category);
    QFETCH(QStringList, bad);
    QFETCH(QString, reported);
    // The header is in a fixed order unrelated to the reading order, so which of the two bad
    // columns is reported shows the order the row is read in.
    const QStringList header =
        QStringLiteral("类别,系列,型号,产品名称,处理器,内存,硬盘,显卡,操作系统,网卡,显示器,"
                       "价格,促销语,二维码说明,卖点1")
            .split(u',');
    QStringList row;
    for (const QString& column : header) {
        // Both bad cells hold U+202E, a right-to-left override, between two characters; model 1,
        // price 4999 and plain text elsewhere keep the row otherwise valid.
        row << (column == QStringLiteral("类别")   ? category
                : column == QStringLiteral("型号") ? QStringLiteral("1")
                : column == QStringLiteral("价格") ? QStringLiteral("4999")
                : bad.contains(column)             ? QStringLiteral("甲\u202E乙")
                                                   : QStringLiteral("文字"));
    }
    const Plan plan = planBatch(sheetOf({header, row}), imaging::FileType::Png);
    // Only one problem is reported for the row even though two cells are bad, and the row is not
    // made.
    QCOMPARE(plan.problems,
             QStringList{
                 QStringLiteral("第 2 行，%1：含有看不见的控制字符 U+202E，请删除后重新输入").arg(reported)});
    QVERIFY(plan.jobs.isEmpty());
}

void TestBatch::aHeaderWrittenTwice_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("price");   // empty: refused
    QTest::addColumn<QString>("problem"); // when refused
    // An old price kept in a hidden column beside the one staff see.
    const QStringList twice{QStringLiteral("类别"), QStringLiteral("价格"), QStringLiteral("型号"),
                            QStringLiteral("价格")};
    // Builds a desktop row with model M500 and two price cells, columns 2 and 4; the first
    // argument fills the hidden column.
    const auto row = [](const char* hidden, const char* shown) {
        return QStringList{QStringLiteral("台式机"), QString::fromUtf8(hidden), QStringLiteral("M500"),
                           QString::fromUtf8(shown)};
    };
    QTest::newRow("the first one filled") << twice << row("3999", "") << QStringLiteral("3999") << QString();
    QTest::newRow("the second one filled") << twice << row("", "4599") << QStringLiteral("4599") << QString();
    QTest::newRow("both alike") << twice << row("4599", "4599") << QStringLiteral("4599") << QString();
    QTest::newRow("both, differently")
        << twice << row("3999", "4599") << QString()
        << QStringLiteral("第 2 行，价格：第 2 列和第 4 列填的不一样（“3999”和“4599”），请只填一列");
    // 价格(元) is read as the same field as 价格. The conflict is reported under the first column's
    // spelling, with both column numbers.
    QTest::newRow("written with a unit once")
        << QStringList{QStringLiteral("类别"), QStringLiteral("价格(元)"), QStringLiteral("型号"),
                       QStringLiteral("价格")}
        << row("3999", "4599") << QString()
        << QStringLiteral("第 2 行，价格(元)：第 2 列和第 4 列填的不一样（“3999”和“4599”），请只填一列");
}

void TestBatch::aHeaderWrittenTwice()
{
    QFETCH(QStringList, header);
    QFETCH(QStringList, row);
    QFETCH(QString, price);
    QFETCH(QString, problem);
    const Plan plan = planBatch(sheetOf({header, row}), imaging::FileType::Png);
    // Two columns for one field give no notice about unknown or repeated columns; only a conflict
    // between them is reported, and then as a row problem.
    QVERIFY2(plan.notices.isEmpty(), qPrintable(plan.notices.join(u'\n')));
    if (price.isEmpty()) {
        QCOMPARE(plan.problems, QStringList{problem});
        QVERIFY(plan.jobs.isEmpty());
        return;
    }
    QVERIFY2(plan.problems.isEmpty(), qPrintable(plan.problems.join(u'\n')));
    QCOMPARE(plan.jobs.at(0).desktop.price, price);

    // Any field: a CPU column written twice, only the second filled.
    const Plan cpu = planBatch(sheetOf({{QStringLiteral("类别"), QStringLiteral("cpu"),
                                         QStringLiteral("价格"), QStringLiteral("CPU")},
                                        {QStringLiteral("台式机"), {}, price, QStringLiteral("i5-12400")}}),
                               imaging::FileType::Png);
    QCOMPARE(cpu.jobs.at(0).desktop.cpu, QStringLiteral("i5-12400"));
}

void TestBatch::notesAroundTheList_data()
{
    // Each case gives the rows, the row problems and plan notices expected, and the number of jobs
    // made. Notices describe rows skipped as notes; problems describe rows refused.
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<int>("made");
    const QStringList header{QStringLiteral("类别"), QStringLiteral("型号"), QStringLiteral("价格"),
                             QStringLiteral("内存")};
    const QStringList m500{QStringLiteral("台式机"), QStringLiteral("M500"), QStringLiteral("4999"),
                           QStringLiteral("16GB")};
    const QStringList m600{QStringLiteral("台式机"), QStringLiteral("M600"), QStringLiteral("5999"),
                           QStringLiteral("32GB")};
    const QString footnote = QStringLiteral("注：以上价格如有变动以店内为准");
    // A single-cell row at the end of the list is taken as a note: it becomes a notice and both
    // machine rows are made.
    QTest::newRow("a footnote under the list")
        << QList<QStringList>{header, m500, m600, {footnote}} << QStringList()
        << QStringList{QStringLiteral(
               "表格末尾的第 4 行只有一段文字（“注：以上价格如有变动以店内为准”），当作说明，不生成壁纸。")}
        << 2;
    // A cell repeated across a whole row reads as one text, as a merged cell exported would. Two
    // trailing note rows give one notice that lists both rows, quotes the first and marks the rest
    // with 等.
    QTest::newRow("a footnote merged across the row, and another")
        << QList<QStringList>{header,
                              m500,
                              QStringList(4, footnote),
                              {{}, QStringLiteral("制表：2026年12月1日")}}
        << QStringList()
        << QStringList{QStringLiteral(
               "表格末尾的第 3、4 行只有一段文字（“注：以上价格如有变动以店内为准”等），"
               "当作说明，不生成壁纸。")}
        << 1;
    // A row right under the header that holds only units, here in the price and memory columns, is
    // taken as the header's second line, not as a machine.
    QTest::newRow("the header's second row: units")
        << QList<QStringList>{header, {{}, {}, QStringLiteral("(元)"), QStringLiteral("（GB）")}, m500}
        << QStringList()
        << QStringList{QStringLiteral("第 2 行当作标题行的第二行（“(元)”、“（GB）”），不生成壁纸。")} << 1;
    // A one-cell title above the header does not stop the search, and the unit row is then sheet
    // row 3.
    QTest::newRow("the header's second row under a title")
        << QList<QStringList>{{QStringLiteral("门店价目表")},
                              header,
                              {{}, {}, QStringLiteral("含税")},
                              m500,
                              m600}
        << QStringList() << QStringList{QStringLiteral("第 3 行当作标题行的第二行（“含税”），不生成壁纸。")}
        << 2;
    // After a blank row the units no longer touch the header, so the row is read as data and its
    // price refused.
    QTest::newRow("units below a blank row are a row")
        << QList<QStringList>{header, {}, {{}, {}, QStringLiteral("(元)")}, m500}
        << QStringList{QStringLiteral("第 3 行，价格：“(元)”不是价格")} << QStringList() << 1;
    // A row right under the header that names a model is data, so its non-numeric price is a
    // problem rather than a unit.
    QTest::newRow("a row under the header that names a machine")
        << QList<QStringList>{header, {{}, QStringLiteral("M700"), QStringLiteral("面议")}, m500}
        << QStringList{QStringLiteral("第 2 行，价格：“面议”不是价格")} << QStringList() << 1;
    QTest::newRow("one cell filled among the list")
        << QList<QStringList>{header, m500, {{}, QStringLiteral("M700")}, m600}
        << QStringList{QStringLiteral("第 3 行，价格：没有填写价格")} << QStringList() << 2;
    // A row holding only a valid price is made, not taken as a note; the count of 2 shows its
    // empty category is settled from the header, whose 价格 fits only the desktop page.
    QTest::newRow("a lone price after the list is made")
        << QList<QStringList>{header, m500, {{}, {}, QStringLiteral("4999")}} << QStringList()
        << QStringList() << 2;
    // A lone 0 stays a data row, so the usual zero-price refusal applies and only M500 is made.
    QTest::newRow("a lone number after the list stays a row")
        << QList<QStringList>{header, m500, {{}, {}, QStringLiteral("0")}}
        << QStringList{QStringLiteral(
               "第 3 行，价格：“0”是 0 元，表格里的 0 多半是查找没有找到，请填写实际价格")}
        << QStringList() << 1;
    // With no machine row before it the footnote is not trailing a list, so it is read as a row
    // whose category cell is the footnote's text.
    QTest::newRow("a footnote and no list")
        << QList<QStringList>{header, {footnote}}
        << QStringList{QStringLiteral(
               "第 2 行，类别：不认识“注：以上价格如有变动以店内为准”，请填写“台式机”或“笔记本”")}
        << QStringList() << 0;
    // The notebook page's labels. A missing product name is a notice, not a problem, so both rows
    // are made.
    QTest::newRow("a notebook without its product name")
        << QList<QStringList>{{QStringLiteral("类别"), QStringLiteral("型号"), QStringLiteral("推荐价格"),
                               QStringLiteral("产品名称")},
                              {QStringLiteral("笔记本"), QStringLiteral("1"), QStringLiteral("5299"), {}},
                              {QStringLiteral("笔记本"), QStringLiteral("2"), QStringLiteral("5399"),
                               QStringLiteral("轻风 14")}}
        << QStringList()
        << QStringList{QStringLiteral("第 2 行是笔记本，没有填写产品名称：壁纸上不写产品名称。")} << 2;
}

void TestBatch::notesAroundTheList()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, problems);
    QFETCH(QStringList, notices);
    QFETCH(int, made);
    const Plan plan = planBatch(sheetOf(rows), imaging::FileType::Png);
    QCOMPARE(plan.problems, problems);
    QCOMPARE(plan.notices, notices);
    QCOMPARE(plan.jobs.size(), made);
}

void TestBatch::aShopSheetWithItsNotesIsMadeWhole()
{
    // This case runs the real program, so it is skipped where child processes cannot be started.
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // As a shop keeps it: a title, a header of two rows, the list, a blank row and a footnote.
    QTemporaryDir directory;
    const QString sheet = directory.filePath(QStringLiteral("价目表.csv"));
    QVERIFY(writeText(sheet, QStringLiteral("门店价目表（2026年12月）,,,,,\n"
                                            "类别,系列,型号,处理器,内存,价格\n"
                                            ",,,,,(元)\n"
                                            "台式机,天逸,510S,i5-12400,16GB,4999\n"
                                            "台式机,天逸,510P,i7-12700,32GB,6999\n"
                                            ",,,,,\n"
                                            "注：以上价格如有变动以店内为准,,,,,\n")));
    const QString out = directory.filePath(QStringLiteral("out"));
    // The CSV has a title, a unit row under the header, a blank row and a footnote. The run must
    // end with status 0, naming the unit row and the footnote as skipped rows and counting two
    // wallpapers.
    const Run run = runProgram({sheet, QStringLiteral("--out"), out});
    QCOMPARE(run.status, 0);
    for (const QString& said :
         {QStringLiteral("第 3 行当作标题行的第二行（“(元)”），不生成壁纸。"),
          QStringLiteral(
              "表格末尾的第 7 行只有一段文字（“注：以上价格如有变动以店内为准”），当作说明，不生成壁纸。"),
          QStringLiteral("生成 2 张壁纸。")}) {
        QVERIFY2(run.errors.contains(said), qPrintable(run.errors));
    }
    // The phrase used for a wallpaper not made must not appear: neither note row may be counted as
    // a failure.
    QVERIFY2(!run.errors.contains(QStringLiteral("没有生成")), qPrintable(run.errors));
    QCOMPARE(filesIn(out), (QStringList{QStringLiteral("天逸 510P.png"), QStringLiteral("天逸 510S.png")}));
}

void TestBatch::headerNoticesAndTheCategoryFromIt()
{
    // The notebook page's own labels and no category column: every row is a notebook.
    const Plan notebook =
        planBatch(sheetOf({{QStringLiteral("选择型号："), QStringLiteral("推荐价格"), QStringLiteral("备注"),
                            QStringLiteral("备注"), QStringLiteral("CPU"), QStringLiteral("cpu")},
                           {QStringLiteral("1"), QStringLiteral("5299"), QStringLiteral("a"), {}, {}, {}},
                           {QStringLiteral("2"), QStringLiteral("5399"), QStringLiteral("b"), {}, {}, {}}}),
                  imaging::FileType::Png);
    QVERIFY(notebook.problems.isEmpty());
    QCOMPARE(notebook.jobs.size(), 2);
    QCOMPARE(notebook.jobs[0].page, Page::Notebook);
    // A label written twice is read as one field; rows without a product name draw none, which is said.
    QCOMPARE(notebook.notices,
             (QStringList{QStringLiteral("不认识的列，已忽略：“备注”、“备注”。"),
                          QStringLiteral("第 2、3 行是笔记本，没有填写产品名称：壁纸上不写产品名称。")}));

    // The desktop page's: desktops; and missing columns are empty fields.
    const Plan desktop = planBatch(sheetOf({{QStringLiteral("系列"), QStringLiteral("价格")},
                                            {QStringLiteral("天逸"), QStringLiteral("4999")}}),
                                   imaging::FileType::Png);
    QVERIFY(desktop.problems.isEmpty());
    QVERIFY(desktop.notices.isEmpty());
    QCOMPARE(desktop.jobs[0].page, Page::Desktop);
    QCOMPARE(desktop.jobs[0].desktop.cpu, QString());
    QCOMPARE(desktop.jobs[0].desktop.themeRow, 0);

    // Thousands of unknown columns: a few are named, the rest counted.
    QStringList header{QStringLiteral("类别"), QStringLiteral("价格")};
    // With 3000 unknown columns the notice stays bounded: it names the first ten, 备注1 to 备注10, and
    // then gives the total.
    for (int column = 1; column <= 3000; ++column) {
        header << QStringLiteral("备注%1").arg(column);
    }
    const Plan wide = planBatch(sheetOf({header, {QStringLiteral("台式机"), QStringLiteral("4999")}}),
                                imaging::FileType::Png);
    QCOMPARE(wide.notices.size(), 1);
    QVERIFY(wide.notices[0].startsWith(QStringLiteral("不认识的列，已忽略：“备注1”、“备注2”")));
    QVERIFY(wide.notices[0].endsWith(QStringLiteral("“备注10” 等 3000 列。")));
}

void TestBatch::headerIsFound_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    // firstJobRow is the sheet row of the single job, which shows where the header was found.
    QTest::addColumn<int>("firstJobRow"); // 0: no header
    const QStringList header{QStringLiteral("类别"), QStringLiteral("型号"), QStringLiteral("价格(元)")};
    const QStringList row{QStringLiteral("台式机"), QStringLiteral("M500"), QStringLiteral("4999")};
    QTest::newRow("the first row") << QList<QStringList>{header, row} << 2;
    QTest::newRow("under a title row and a blank one")
        << QList<QStringList>{{QStringLiteral("门店价目表")}, {}, header, row} << 4;
    // Full-width brackets around a unit and a trailing full-width colon do not stop a label from
    // matching, and the columns may come in any order.
    QTest::newRow("units in full-width brackets and a colon")
        << QList<QStringList>{{QStringLiteral("类别："), QStringLiteral("价格（元）："),
                               QStringLiteral("型号")},
                              {QStringLiteral("台式机"), QStringLiteral("4999"), QStringLiteral("M500")}}
        << 2;
    // Nine note rows put the header at row 10, the last row searched, so the job is at row 11.
    QTest::newRow("the tenth row") << (QList<QStringList>(9, {QStringLiteral("说明")}) << header << row)
                                   << 11;
    // Ten note rows push the header to row 11, past the rows searched, so the plan fails with an
    // error.
    QTest::newRow("past the tenth row")
        << (QList<QStringList>(10, {QStringLiteral("说明")}) << header << row) << 0;
    // Only 型号 of the two labels is known, and one known label is not enough to take a row as the
    // header.
    QTest::newRow("one label is no header")
        << QList<QStringList>{{QStringLiteral("型号"), QStringLiteral("备注")}, {QStringLiteral("M500"), {}}}
        << 0;
}

void TestBatch::headerIsFound()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(int, firstJobRow);
    const Plan plan = planBatch(sheetOf(rows), imaging::FileType::Png);
    if (firstJobRow == 0) {
        // A missing header is a plan-level error, not a row problem, and no rows are read at all.
        QVERIFY(plan.error.contains(QStringLiteral("找不到标题行")));
        QVERIFY(plan.jobs.isEmpty() && plan.problems.isEmpty());
        return;
    }
    QVERIFY2(plan.error.isEmpty() && plan.problems.isEmpty(),
             qPrintable(plan.error + plan.problems.join(u'\n')));
    QCOMPARE(plan.jobs.size(), 1);
    QCOMPARE(plan.jobs[0].rowNumber, firstJobRow);
    QCOMPARE(plan.jobs[0].desktop.price, QStringLiteral("4999"));
}

void TestBatch::pricesAreDrawnAsWritten_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<QString>("cell");
    // Each case pairs what planBatch puts into the form's price field, or the problem when it
    // refuses, with the note priceReadingNote gives for the same text. The note is empty when the
    // form reads the text as written.
    QTest::addColumn<QString>("price");   // as the form's field gets it; empty when refused
    QTest::addColumn<QString>("problem"); // after "第 2 行，价格："
    QTest::addColumn<QString>("note");    // what the live preview says of the same text in the form
    const auto desktop = [](const char* name, const QString& cell, const QString& price,
                            const QString& problem, const QString& note = {}) {
        QTest::newRow(name) << Page::Desktop << cell << price << problem << note;
    };
    desktop("whole yuan", QStringLiteral("4999"), QStringLiteral("4999"), {});
    // The note shows the form stopping at the separator and reading 5, while the batch removes
    // separators between groups of three and fills in 5999.
    desktop("Excel's thousands separator", QStringLiteral("5,999"), QStringLiteral("5999"), {},
            QStringLiteral("价格：“5,999”读作 5 元"));
    desktop("a full-width comma", QStringLiteral("5，999"), QStringLiteral("5999"), {},
            QStringLiteral("价格：“5，999”读作 5 元"));
    desktop("a blank between groups", QStringLiteral("1 234 567"), QStringLiteral("1234567"), {},
            QStringLiteral("价格：“1 234 567”读作 1 元"));
    desktop("the yuan sign", QStringLiteral("¥5999"), QStringLiteral("5999"), {},
            QStringLiteral("价格：“¥5999”读作 0 元"));
    desktop("full-width sign, separator and unit", QStringLiteral("￥ 5,999 元"), QStringLiteral("5999"), {},
            QStringLiteral("价格：“￥ 5,999 元”读作 0 元"));
    desktop("RMB after", QStringLiteral("5999 RMB"), QStringLiteral("5999"), {});
    desktop("full-width digits", QStringLiteral("５９９９"), QStringLiteral("5999"), {});
    desktop("a zero fraction", QStringLiteral("5999.00"), QStringLiteral("5999"), {});
    desktop("words", QStringLiteral("面议"), {}, QStringLiteral("“面议”不是价格"),
            QStringLiteral("价格：“面议”读作 0 元"));
    // Desktop prices are whole yuan, so a fraction is refused rather than cut to the 5999 the form
    // would read.
    desktop("a fraction on the desktop page", QStringLiteral("5999.9"), {},
            QStringLiteral("台式机的价格是整数元，“5999.9”会写成 5999 元"),
            QStringLiteral("价格：“5999.9”读作 5999 元"));
    desktop("an exponent", QStringLiteral("1.2999E4"), {}, QStringLiteral("“1.2999E4”不是价格"),
            QStringLiteral("价格：“1.2999E4”读作 1 元"));
    desktop("a date", QStringLiteral("2025-06-18"), {}, QStringLiteral("“2025-06-18”不是价格"),
            QStringLiteral("价格：“2025-06-18”读作 2025 元"));
    desktop("text after the number", QStringLiteral("5999 起"), {}, QStringLiteral("“5999 起”不是价格"),
            QStringLiteral("价格：“5999 起”读作 5999 元"));
    desktop("groups that are not of three", QStringLiteral("59,99"), {}, QStringLiteral("“59,99”不是价格"),
            QStringLiteral("价格：“59,99”读作 59 元"));
    desktop("a sign", QStringLiteral("-100"), {}, QStringLiteral("“-100”不是价格"),
            QStringLiteral("价格：“-100”读作 -100 元"));
    // The note shows the form clamping eleven nines to 2147483647, the largest 32-bit int, so the
    // batch refuses the number as too large.
    desktop("past what the page holds", QStringLiteral("99999999999"), {},
            QStringLiteral("“99999999999”不是价格：数目太大"),
            QStringLiteral("价格：“99999999999”读作 2147483647 元"));
    desktop("empty", QString(), {}, QStringLiteral("没有填写价格"));
    // A 0 is what a lookup gives when it finds nothing; the window's form keeps reading it as it is.
    const auto zero = [](const char* cell) {
        return QStringLiteral("“%1”是 0 元，表格里的 0 多半是查找没有找到，请填写实际价格")
            .arg(QString::fromUtf8(cell));
    };
    desktop("zero", QStringLiteral("0"), {}, zero("0"));
    desktop("zero with fen", QStringLiteral("0.00"), {}, zero("0.00"));
    desktop("a full-width zero", QStringLiteral("０"), {}, zero("０"));
    desktop("zero yuan with the sign", QStringLiteral("¥0 元"), {}, zero("¥0 元"));
    const auto notebook = [](const char* name, const QString& cell, const QString& price,
                             const QString& problem, const QString& note = {}) {
        QTest::newRow(name) << Page::Notebook << cell << price << problem << note;
    };
    notebook("notebook: a fraction", QStringLiteral("5299.5"), QStringLiteral("5299.5"), {});
    notebook("notebook: zero", QStringLiteral("0.0"), {},
             QStringLiteral("“0.0”是 0 元，表格里的 0 多半是查找没有找到，请填写实际价格"));
    // On the notebook page only an amount that is exactly zero is refused, so 0.5 is a valid
    // price.
    notebook("notebook: under a yuan is no zero", QStringLiteral("0.5"), QStringLiteral("0.5"), {});
    notebook("notebook: separators and fen", QStringLiteral("12,999.99"), QStringLiteral("12999.99"), {},
             QStringLiteral("推荐价格：“12,999.99”读作 12 元"));
    // Notebook prices keep two decimals: 5299.505 would be drawn as 5299.50, so it is refused
    // rather than changed.
    notebook("notebook: three decimals", QStringLiteral("5299.505"), {},
             QStringLiteral("“5299.505”会写成 5299.50 元"),
             QStringLiteral("推荐价格：“5299.505”读作 5299.50 元"));
    // The notebook record cannot keep 1234567.89 exactly; it would come out as 1234567.88, so it
    // is refused as well.
    notebook("notebook: more than the page keeps exactly", QStringLiteral("1234567.89"), {},
             QStringLiteral("“1234567.89”会写成 1234567.88 元"),
             QStringLiteral("推荐价格：“1234567.89”读作 1234567.88 元"));
}

void TestBatch::pricesAreDrawnAsWritten()
{
    QFETCH(Page, page);
    QFETCH(QString, cell);
    QFETCH(QString, price);
    QFETCH(QString, problem);
    QFETCH(QString, note);
    const bool desktop = page == Page::Desktop;
    const QString column = desktop ? QStringLiteral("价格") : QStringLiteral("推荐价格");
    const Plan plan = planBatch(
        sheetOf({{QStringLiteral("类别"), QStringLiteral("型号"), column},
                 {desktop ? QStringLiteral("台式机") : QStringLiteral("笔记本"), QStringLiteral("1"), cell}}),
        imaging::FileType::Png);
    if (price.isEmpty()) {
        QCOMPARE(plan.problems, QStringList{QStringLiteral("第 2 行，%1：%2").arg(column, problem)});
        QVERIFY(plan.jobs.isEmpty());
    } else {
        QVERIFY2(plan.problems.isEmpty(), qPrintable(plan.problems.join(u'\n')));
        QCOMPARE(desktop ? plan.jobs.at(0).desktop.price : plan.jobs.at(0).notebook.price, price);
        // What is drawn is what the cell says.
        const QString drawn = desktop ? desktopPriceText(desktopRecord(plan.jobs[0].desktop).price)
                                      : notebookPriceText(notebookRecord(plan.jobs[0].notebook).price);
        QCOMPARE(drawn,
                 (desktop || !price.contains(u'.') ? price : QString::number(price.toDouble(), 'f', 2)) +
                     QStringLiteral("元"));
    }
    // The note is checked for every case, accepted or refused, since it depends only on the cell
    // and the page.
    QCOMPARE(priceReadingNote(cell, page), note);
}

void TestBatch::theHardwareRowIsReadWhole()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // "--hardware --csv" writes its header in the form's labels: every column is one the batch reads.
    QStringList header{QStringLiteral("类别")};
    QStringList row{QStringLiteral("台式机")};
    for (const platform::HardwareKind kind :
         {platform::HardwareKind::Cpu, platform::HardwareKind::Memory, platform::HardwareKind::Disk,
          platform::HardwareKind::Graphics, platform::HardwareKind::Display,
          platform::HardwareKind::OperatingSystem, platform::HardwareKind::NetworkCard}) {
        // hardwareLabel gives each kind's header in the form's words. Each cell is that label plus
        // a suffix, so a column read into the wrong field would show.
        header << hardwareLabel(kind);
        row << hardwareLabel(kind) + QStringLiteral("的值");
    }
    const Plan plan = planBatch(pricedSheetOf({header, row}), imaging::FileType::Png);
    QVERIFY(plan.notices.isEmpty());
    const DesktopForm& form = plan.jobs.at(0).desktop;
    // The form fields are listed in the same order as the kinds in the loop, so they must equal
    // the row without its category.
    QCOMPARE((QStringList{form.cpu, form.memory, form.disk, form.graphics, form.display, form.os,
                          form.networkCard}),
             row.mid(1));

    // What this machine writes is followed as it is: its host name and its page are in the row,
    // and once a price (and a notebook's model) is added it is made.
    QProcess hardware;
    // The program's own --hardware --csv output is parsed as a sheet, and its header and first
    // data row are planned as a batch.
    hardware.start(qEnvironmentVariable("WALLPAPER_BINARY"),
                   {QStringLiteral("--hardware"), QStringLiteral("--csv")});
    QVERIFY(hardware.waitForFinished(30000));
    QCOMPARE(hardware.exitCode(), 0);
    const platform::SheetReading written =
        platform::readSheetData(hardware.readAllStandardOutput(), QStringLiteral("hardware.csv"));
    QVERIFY2(written.sheet, qPrintable(written.error));
    QList<QStringList> gathered{written.sheet->header, written.sheet->rows.value(0).cells};
    // A notebook row needs a model, so model 1 is added. A desktop row accepts the extra column as
    // well, and either way the plan must have no problems.
    gathered[0] << QStringLiteral("型号");
    gathered[1] << QStringLiteral("1");
    const Plan machine = planBatch(pricedSheetOf(gathered), imaging::FileType::Png);
    QVERIFY2(machine.problems.isEmpty(), qPrintable(machine.problems.join(u'\n')));
    // hostNames is keyed by sheet row, so row 2 is the single data row, and it must carry this
    // machine's host name.
    QCOMPARE(machine.hostNames.value(2), QSysInfo::machineHostName());
    // The page follows whether the platform reports a system battery: notebook when it does,
    // desktop when it does not.
    QCOMPARE(machine.jobs.at(0).page, platform::hasSystemBattery() ? Page::Notebook : Page::Desktop);
}

void TestBatch::fileNames_data()
{
    // The file name cell is cleaned before the extension is added. Slashes become underscores,
    // leading dots and dashes go, control characters become underscores and line breaks blanks,
    // invisible and direction characters are dropped, and text is composed. Device names such as
    // CON get an underscore, and a name cleaned to nothing becomes the row's own name.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("series");
    QTest::addColumn<QString>("expected");
    QTest::newRow("from the product name")
        << QString() << QStringLiteral("天逸") << QStringLiteral("天逸 510S.bmp");
    QTest::newRow("given") << QStringLiteral("展示机 1") << QString() << QStringLiteral("展示机 1.bmp");
    QTest::newRow("given with the extension")
        << QStringLiteral("a.BMP") << QString() << QStringLiteral("a.bmp");
    // Only the run's own extension is recognised, in any case, and written lower-case; any other
    // suffix stays part of the name.
    QTest::newRow("another extension is kept")
        << QStringLiteral("a.png") << QString() << QStringLiteral("a.png.bmp");
    QTest::newRow("up and out") << QStringLiteral("../x") << QString() << QStringLiteral("x.bmp");
    QTest::newRow("an option") << QStringLiteral("-rf") << QString() << QStringLiteral("rf.bmp");
    QTest::newRow("a folder") << QStringLiteral("a/b") << QString() << QStringLiteral("a_b.bmp");
    QTest::newRow("an absolute path")
        << QStringLiteral("/etc/passwd") << QString() << QStringLiteral("etc_passwd.bmp");
    QTest::newRow("control characters; a line break is a blank")
        << QStringLiteral("a\u0001b\nc\u007F") << QString() << QStringLiteral("a_b c_.bmp");
    QTest::newRow("hidden") << QStringLiteral(".profile") << QString() << QStringLiteral("profile.bmp");
    QTest::newRow("nothing left: the row")
        << QStringLiteral("..") << QString() << QStringLiteral("第2行.bmp");
    QTest::newRow("product name cut to nothing: the row")
        << QString() << QStringLiteral("-天逸") << QStringLiteral("第2行.bmp");
    QTest::newRow("a device name of Windows")
        << QStringLiteral("CON") << QString() << QStringLiteral("CON_.bmp");
    // Device names are matched on the part before the first dot and in any case, so lpt1.backup
    // becomes lpt1_.backup; com0 is not one.
    QTest::newRow("a device name with an extension, in any case")
        << QStringLiteral("lpt1.backup") << QString() << QStringLiteral("lpt1_.backup.bmp");
    // A device name as the series is followed by the model, so the whole name is no device name
    // and is left as it is.
    QTest::newRow("a device name from the product")
        << QString() << QStringLiteral("Aux") << QStringLiteral("Aux 510S.bmp");
    QTest::newRow("not a device name") << QStringLiteral("com0") << QString() << QStringLiteral("com0.bmp");
    QTest::newRow("composed") << QStringLiteral("cafe\u0301") << QString() << QStringLiteral("caf\u00E9.bmp");
    // The invisible character between e and the combining accent is removed first, so composition
    // still yields é.
    QTest::newRow("composed once an invisible character between is gone")
        << QStringLiteral("cafe\u2060\u0301") << QString() << QStringLiteral("caf\u00E9.bmp");
    QTest::newRow("invisible and direction-changing characters")
        << QStringLiteral("a\u200Bb\u202Egpj.exe") << QString() << QStringLiteral("abgpj.exe.bmp");
    QTest::newRow("characters Windows refuses")
        << QStringLiteral("a:b*?\"<>|\\c") << QString() << QStringLiteral("a_b_______c.bmp");
}

void TestBatch::fileNames()
{
    QFETCH(QString, fileName);
    QFETCH(QString, series);
    QFETCH(QString, expected);
    // Every case is one desktop row with model 510S and BMP output, so a name taken from the
    // product is the series, a blank and 510S.
    const Plan plan =
        planBatch(pricedSheetOf({{QStringLiteral("类别"), QStringLiteral("系列"), QStringLiteral("型号"),
                                  QStringLiteral("文件名")},
                                 {QStringLiteral("台式机"), series, QStringLiteral("510S"), fileName}}),
                  imaging::FileType::Bmp);
    QCOMPARE(plan.jobs.size(), 1);
    QCOMPARE(plan.jobs[0].fileName, expected);
}

void TestBatch::equalNamesAreMadeUnique()
{
    const QString longName = QStringLiteral("很长的名字").repeated(30); // 450 bytes of UTF-8
    QList<QStringList> rows{{QStringLiteral("类别"), QStringLiteral("文件名")}};
    for (const QString& name :
         {QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("A.png"), longName, longName}) {
        rows << QStringList{QStringLiteral("台式机"), name};
    }
    const Plan plan = planBatch(pricedSheetOf(rows), imaging::FileType::Png);
    QStringList names;
    for (const Job& job : plan.jobs) {
        names << job.fileName;
        // Names are cut to at most 200 UTF-8 bytes, and a cut never splits a character, which
        // would leave a replacement character behind.
        QVERIFY2(job.fileName.toUtf8().size() <= 200, qPrintable(job.fileName));
        QVERIFY(!job.fileName.contains(QChar::ReplacementCharacter));
    }
    // Names are compared without regard to case and to the run's extension, so A, a and A.png
    // collide. The first keeps its name and the later ones get (2) and (3) before the extension.
    QCOMPARE(names.mid(0, 3), (QStringList{QStringLiteral("A.png"), QStringLiteral("a (2).png"),
                                           QStringLiteral("A (3).png")}));
    // Two spellings of one name are one name.
    const Plan spellings =
        planBatch(pricedSheetOf({{QStringLiteral("类别"), QStringLiteral("文件名")},
                                 {QStringLiteral("台式机"), QStringLiteral("caf\u00E9")},
                                 {QStringLiteral("台式机"), QStringLiteral("cafe\u0301")},
                                 {QStringLiteral("台式机"), QStringLiteral("caf\u00E9 (2)")}}),
                  imaging::FileType::Png);
    QCOMPARE(spellings.jobs.size(), 3);
    QCOMPARE(spellings.jobs[1].fileName, QStringLiteral("caf\u00E9 (2).png"));
    // A suffix already in the sheet is not taken apart. café gets café.png, the decomposed
    // spelling collides and gets café (2).png, and the third row's café (2) then collides with
    // that name and gains a second (2).
    QCOMPARE(spellings.jobs[2].fileName, QStringLiteral("caf\u00E9 (2) (2).png"));
    QVERIFY(names[3].startsWith(QStringLiteral("很长的名字")));
    QVERIFY(names[4].endsWith(QStringLiteral(" (2).png")));
    // Both long names are cut to the limit, and the second is cut shorter to make room for its
    // (2). Without the extensions, the first therefore begins with the second's stem.
    QVERIFY(names[3].chopped(4).startsWith(names[4].chopped(8)));
}

void TestBatch::hostileNamesStayInTheFolder()
{
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    QList<QStringList> rows{{QStringLiteral("类别"), QStringLiteral("文件名")}};
    for (const QString& name :
         {QStringLiteral("../x"), QStringLiteral("-rf"), QStringLiteral("a/b"), QStringLiteral("\u0007bell"),
          QStringLiteral("../../etc/y"), QStringLiteral("~")}) {
        rows << QStringList{QStringLiteral("台式机"), name};
    }
    const Plan plan = planBatch(pricedSheetOf(rows), imaging::FileType::Png);
    RunOptions options;
    options.folder = folder;
    options.loader = &smallBackground;
    // The stop flag is a temporary atomic set to false, so every job is attempted.
    const RunSummary summary = runBatch(plan.jobs, options, std::atomic<bool>(false));
    QCOMPARE(summary.made, 6);
    QCOMPARE(filesIn(folder),
             (QStringList{QStringLiteral("a_b.png"), QStringLiteral("bell.png"), QStringLiteral("etc_y.png"),
                          QStringLiteral("rf.png"), QStringLiteral("x.png"), QStringLiteral("~.png")}));
    // Only out in the parent folder shows that ../x and ../../etc/y did not escape upward.
    QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("out")});
}

void TestBatch::existingFilesAreKeptUnlessReplacing()
{
    QTemporaryDir folder;
    const Plan plan = planBatch(pricedSheetOf({{QStringLiteral("类别"), QStringLiteral("文件名")},
                                               {QStringLiteral("台式机"), QStringLiteral("old")},
                                               {QStringLiteral("台式机"), QStringLiteral("new")}}),
                                imaging::FileType::Png);
    const QString old = folder.filePath(QStringLiteral("old.png"));
    QVERIFY(writeText(old, QStringLiteral("staff's own file")));
    RunOptions options;
    options.folder = folder.path();
    options.loader = &smallBackground;
    // Without overwrite, old.png is counted both as failed and as existed, is named in the
    // problems and keeps its bytes; new.png is still written as a PNG.
    const RunSummary kept = runBatch(plan.jobs, options, std::atomic<bool>(false));
    QCOMPARE(kept.made, 1);
    QCOMPARE(kept.failed, 1);
    QCOMPARE(kept.existed, 1);
    QCOMPARE(kept.problems, QStringList{QStringLiteral("第 2 行，文件名：“old.png”已经存在，没有替换")});
    QCOMPARE(readAll(old), QByteArray("staff's own file"));
    QCOMPARE(testing::fileSignature(folder.filePath(QStringLiteral("new.png"))),
             QByteArray("\x89PNG\r\n\x1a\n"));

    // With overwrite the same jobs replace old.png and write new.png again, and no temporary or
    // extra file stays beside them.
    options.overwrite = true;
    const RunSummary replaced = runBatch(plan.jobs, options, std::atomic<bool>(false));
    QCOMPARE(replaced.made, 2);
    QCOMPARE(testing::fileSignature(old), QByteArray("\x89PNG\r\n\x1a\n"));
    QCOMPARE(filesIn(folder.path()), (QStringList{QStringLiteral("new.png"), QStringLiteral("old.png")}));
}

// A file whose name reads as a row's, spelt in other bytes, is kept as if it had the same name: in
// a folder the two could not be told apart.
void TestBatch::aNameThatReadsTheSameIsTaken_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QString>("cell");
    // Bytes that are not valid UTF-8 read back as U+FFFD, so a cell written with replacement
    // characters reads the same as the name on disk.
    QTest::newRow("bytes that are not UTF-8") << QByteArray("\xff"
                                                            "0\xff 1.png")
                                              << QStringLiteral("\uFFFD0\uFFFD 1");
    // The file on disk is named in decomposed form while the cell holds the composed é.
    QTest::newRow("decomposed") << QByteArray("cafe\xcc\x81.png") << QStringLiteral("caf\u00E9");
}

void TestBatch::aNameThatReadsTheSameIsTaken()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QString, cell);
    QTemporaryDir folder;
    // The path is built and opened as raw bytes with fopen, because a QString path would be
    // encoded again and could not hold these exact bytes.
    const QByteArray path = QFile::encodeName(folder.path()) + '/' + onDisk;
    {
        QFile file;
        QVERIFY(file.open(std::fopen(path.constData(), "wb"), QIODevice::WriteOnly,
                          QFileDevice::AutoCloseHandle));
        file.write("staff's own file");
    }
    const Plan plan = planBatch(
        pricedSheetOf({{QStringLiteral("类别"), QStringLiteral("文件名")}, {QStringLiteral("台式机"), cell}}),
        imaging::FileType::Png);
    QCOMPARE(plan.jobs.size(), 1);
    RunOptions options;
    options.folder = folder.path();
    options.loader = &smallBackground;
    const RunSummary kept = runBatch(plan.jobs, options, std::atomic<bool>(false));
    QCOMPARE(kept.existed, 1);
    // The row's cleaned file name must not have been written beside the existing file under other
    // bytes.
    QVERIFY(!QFileInfo::exists(folder.filePath(plan.jobs.constFirst().fileName)));
    QFile file;
    QVERIFY(file.open(std::fopen(path.constData(), "rb"), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QCOMPARE(file.readAll(), QByteArray("staff's own file"));
}

void TestBatch::threadsMakeTheSameFilesAndStopLeavesTheRest()
{
    QList<QStringList> rows{{QStringLiteral("类别"), QStringLiteral("型号"), QStringLiteral("产品名称"),
                             QStringLiteral("推荐价格"), QStringLiteral("壁纸")}};
    // Eight notebook rows, each with its own model, theme, name and price, so every file differs
    // from the others.
    for (int row = 1; row <= 8; ++row) {
        rows << QStringList{QStringLiteral("笔记本"), QString::number(row),
                            QStringLiteral("机器 %1").arg(row), QString::number(4000 + row),
                            QString::number(row)};
    }
    const Plan plan = planBatch(sheetOf(rows), imaging::FileType::Png);
    QTemporaryDir one;
    QTemporaryDir four;
    RunOptions options;
    options.folder = one.path();
    // This run has no loader and the default job count, so the real backgrounds are drawn.
    QCOMPARE(runBatch(plan.jobs, options, std::atomic<bool>(false)).made, 8);
    options.folder = four.path();
    options.jobs = 4;
    int calls = 0;
    // With four threads the callback must run once per job, and the files must be byte for byte
    // the ones the first run made.
    QCOMPARE(runBatch(plan.jobs, options, std::atomic<bool>(false),
                      [&](const Job&, const JobOutcome&) { ++calls; })
                 .made,
             8);
    QCOMPARE(calls, 8);
    QCOMPARE(filesIn(one.path()), filesIn(four.path()));
    for (const QString& name : filesIn(one.path())) {
        QVERIFY2(readAll(one.filePath(name)) == readAll(four.filePath(name)), qPrintable(name));
    }

    QTemporaryDir stopped;
    options.folder = stopped.path();
    // A stop flag already set means no job starts: all eight are counted as not started and the
    // folder stays empty.
    const RunSummary summary = runBatch(plan.jobs, options, std::atomic<bool>(true));
    QCOMPARE(summary.notStarted, 8);
    QVERIFY(filesIn(stopped.path()).isEmpty());
}

void TestBatch::templateReadsBack_data()
{
    QTest::addColumn<std::optional<Page>>("kind");
    QTest::addColumn<QList<Page>>("pages");
    QTest::newRow("desktop") << std::optional(Page::Desktop) << QList<Page>{Page::Desktop};
    QTest::newRow("notebook") << std::optional(Page::Notebook) << QList<Page>{Page::Notebook};
    QTest::newRow("all") << std::optional<Page>() << QList<Page>{Page::Desktop, Page::Notebook};
}

void TestBatch::templateReadsBack()
{
    QFETCH(std::optional<Page>, kind);
    QFETCH(QList<Page>, pages);
    // templateSheet returns delimited text that begins with a byte-order mark. The mark is cut off
    // before parsing, and the template must then plan without a single problem or notice.
    const QString text = templateSheet(kind);
    QVERIFY(text.startsWith(QChar(0xFEFF)));
    const Plan plan =
        planBatch(platform::sheetFromRows(platform::parseDelimitedText(text.mid(1))), imaging::FileType::Png);
    QVERIFY2(plan.problems.isEmpty() && plan.notices.isEmpty(),
             qPrintable((plan.problems + plan.notices).join(QLatin1Char('\n'))));
    QList<Page> read;
    for (const Job& job : plan.jobs) {
        read << job.page;
        // Every field of the example is filled, the price too.
        const QString price = job.page == Page::Desktop ? job.desktop.price : job.notebook.price;
        const QString cpu = job.page == Page::Desktop ? job.desktop.cpu : job.notebook.cpu;
        QVERIFY(!price.isEmpty());
        QVERIFY(!cpu.isEmpty());
    }
    // The template holds one example row per page asked for, the desktop first when both are.
    QCOMPARE(read, pages);
}

void TestBatch::commandLineStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    // In these cases status 0 means every row was made, 1 that some rows were refused or failed
    // while others were made, and 2 that nothing was made because the input or an option was
    // refused. said is a fragment standard error must contain.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("files");
    // out is relative, so it resolves against the temporary working directory runProgram is given.
    const QString out = QStringLiteral("out");
    QTest::newRow("every row made, from UTF-8")
        << QStringList{kFixtures + QStringLiteral("utf8.csv"), QStringLiteral("--out"), out} << 0
        << QStringLiteral("生成 2 张壁纸。")
        << QStringList{QStringLiteral("天逸 510S.png"), QStringLiteral("展示机 1.png")};
    // The GB18030 sheet must give the same names as the UTF-8 one. With one thread, the progress
    // line for sheet row 3 is checked, and the short option -o and a format name in capitals are
    // accepted.
    QTest::newRow("every row made, from GB18030 as JPEG on one thread")
        << QStringList{kFixtures + QStringLiteral("gb18030.csv"),
                       QStringLiteral("-o"),
                       out,
                       QStringLiteral("--format"),
                       QStringLiteral("JPG"),
                       QStringLiteral("--jobs"),
                       QStringLiteral("1")}
        << 0 << QStringLiteral("第 3 行 → ")
        << QStringList{QStringLiteral("天逸 510S.jpg"), QStringLiteral("展示机 1.jpg")};
    QTest::newRow("a workbook's named sheet, the page told by its header")
        << QStringList{kFixtures + QStringLiteral("shop.xlsx"),
                       QStringLiteral("--sheet"),
                       QStringLiteral("笔记本"),
                       QStringLiteral("--out"),
                       out,
                       QStringLiteral("-f"),
                       QStringLiteral("bmp")}
        << 0 << QStringLiteral("生成 1 张壁纸") << QStringList{QStringLiteral("Murello 轻风 14.bmp")};
    // Formula cells saved without a result cannot be read, so that row is refused with advice to
    // open and save the file once; the other rows are still made.
    QTest::newRow("a shop's list as a script writes it: formulas without results")
        << QStringList{kFixtures + QStringLiteral("price-list.xlsx"), QStringLiteral("--out"), out} << 1
        << QStringLiteral(
               "第 4 行，价格(元)：公式“=G3+1000”没有保存计算结果，请用 Excel 或 WPS 打开这个文件并保存一次")
        << QStringList{QStringLiteral("d1.png"), QStringLiteral("n1.png"), QStringLiteral("n3.png")};
    QTest::newRow("the same list saved by a spreadsheet program")
        << QStringList{kFixtures + QStringLiteral("price-list-calculated.xlsx"), QStringLiteral("--out"), out}
        << 1 << QStringLiteral("第 8 行，价格(元)：“2025-06-18”不是价格")
        << QStringList{QStringLiteral("d1.png"), QStringLiteral("d2.png"), QStringLiteral("n1.png"),
                       QStringLiteral("n2.png"), QStringLiteral("n3.png")};
    QTest::newRow("Excel's CSV with separators under a title row")
        << QStringList{kFixtures + QStringLiteral("excel-export.csv"), QStringLiteral("--out"), out} << 1
        << QStringLiteral("第 7 行，价格：台式机的价格是整数元，“12999.99”会写成 12999 元")
        << QStringList{QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")};
    // A workbook whose first sheet has no header is not read silently: the run stops and names the
    // sheet that does have one.
    QTest::newRow("a workbook whose first sheet is notes")
        << QStringList{kFixtures + QStringLiteral("notes-first.xlsx"), QStringLiteral("--out"), out} << 2
        << QStringLiteral("有标题行的工作表：“价格”") << QStringList();
    QTest::newRow("an old Excel workbook")
        << QStringList{kFixtures + QStringLiteral("old.xls"), QStringLiteral("--out"), out} << 2
        << QStringLiteral("另存为 .xlsx") << QStringList();
    // The contents decide, not the extension: binary data or a picture named .csv is refused as no
    // spreadsheet file.
    QTest::newRow("a binary file without zero bytes called .csv")
        << QStringList{kFixtures + QStringLiteral("binary.csv"), QStringLiteral("--out"), out} << 2
        << QStringLiteral("不是表格文件") << QStringList();
    QTest::newRow("missing") << QStringList{QStringLiteral("no-such.xlsx"), QStringLiteral("--out"), out} << 2
                             << QStringLiteral("文件不存在") << QStringList();
    QTest::newRow("a picture called .csv")
        << QStringList{kFixtures + QStringLiteral("picture.csv"), QStringLiteral("--out"), out} << 2
        << QStringLiteral("不是表格文件") << QStringList();
    QTest::newRow("truncated workbook")
        << QStringList{kFixtures + QStringLiteral("truncated.xlsx"), QStringLiteral("--out"), out} << 2
        << QStringLiteral("可能已损坏") << QStringList();
    QTest::newRow("empty") << QStringList{kFixtures + QStringLiteral("empty.csv"), QStringLiteral("--out"),
                                          out}
                           << 2 << QStringLiteral("没有标题行") << QStringList();
    QTest::newRow("no output folder") << QStringList{kFixtures + QStringLiteral("utf8.csv")} << 2
                                      << QStringLiteral("--out") << QStringList();
    QTest::newRow("unknown format") << QStringList{kFixtures + QStringLiteral("utf8.csv"),
                                                   QStringLiteral("--out"), out, QStringLiteral("--format"),
                                                   QStringLiteral("gif")}
                                    << 2 << QStringLiteral("“gif”") << QStringList();
    QTest::newRow("a background that is no picture")
        << QStringList{kFixtures + QStringLiteral("utf8.csv"), QStringLiteral("--out"), out,
                       QStringLiteral("--background"), kFixtures + QStringLiteral("utf8.csv")}
        << 2 << QStringLiteral("读不出背景图片") << QStringList();
    // 1200 x 1200 is square, outside the allowed ratios of width to height, so it is refused as an
    // option error.
    QTest::newRow("a square size")
        << QStringList{kFixtures + QStringLiteral("utf8.csv"), QStringLiteral("--out"), out,
                       QStringLiteral("--size"), QStringLiteral("1200x1200")}
        << 2 << QStringLiteral("--size：尺寸 1200×1200 的宽高比不在横屏 4:3 到 32:9、竖屏 3:4 到 9:32 之间。")
        << QStringList();
    QTest::newRow("a moment that is no date")
        << QStringList{kFixtures + QStringLiteral("utf8.csv"), QStringLiteral("--out"), out,
                       QStringLiteral("--at"), QStringLiteral("下周一")}
        << 2 << QStringLiteral("--at：“下周一”不是日期：请写成 2026-12-31、2026/12/31 20:00 或 12月31日。")
        << QStringList();
    // A job count of 0 is refused as an option error.
    QTest::newRow("no jobs") << QStringList{kFixtures + QStringLiteral("utf8.csv"), QStringLiteral("--out"),
                                            out, QStringLiteral("--jobs"), QStringLiteral("0")}
                             << 2 << QStringLiteral("--jobs") << QStringList();
}

void TestBatch::commandLineStatuses()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(QStringList, files);
    QTemporaryDir directory;
    // Each case runs in a fresh directory. A missing out folder lists as empty, which is what
    // every status-2 case expects.
    const Run run = runProgram(arguments, directory.path());
    QVERIFY2(run.errors.contains(said), qPrintable(run.errors));
    QCOMPARE(run.status, status);
    QStringList expected = files;
    expected.sort();
    QCOMPARE(filesIn(directory.filePath(QStringLiteral("out"))), expected);
}

void TestBatch::interruptFinishesTheFilesInFlight()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // Some rows fail and the rest are made: status 1, and the failure named.
    QTemporaryDir directory;
    const QString sheet = directory.filePath(QStringLiteral("sheet.csv"));
    // Row 2 names a theme that does not exist, so the run ends with status 1 whatever else
    // happens.
    QString text = QStringLiteral("类别,壁纸,文件名,价格\n台式机,桌面主题九,bad,4999\n");
    for (int row = 0; row < 200; ++row) {
        // 200 valid rows cycle through themes 1 to 6 and are named f000 to f199, enough that the
        // run is still going when the interrupt arrives.
        text += QStringLiteral("台式机,%1,f%2,4999\n").arg(row % 6 + 1).arg(row, 3, 10, QLatin1Char('0'));
    }
    QVERIFY(writeText(sheet, text));
    const QString out = directory.filePath(QStringLiteral("out"));

    // Started here rather than through runProgram, so standard error can be read while the child
    // runs and a signal can be sent to it.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("WALLPAPER_BINARY"),
                  {QStringLiteral("batch"), sheet, QStringLiteral("--out"), out, QStringLiteral("--format"),
                   QStringLiteral("bmp"), QStringLiteral("--jobs"), QStringLiteral("1")});
    QVERIFY(process.waitForStarted());
    QByteArray errors;
    // Waits for the progress line of sheet row 3, the first valid row, so at least one file is
    // finished before SIGINT.
    QTRY_VERIFY_WITH_TIMEOUT((errors += process.readAllStandardError()).contains("第 3 行 → "), 60000);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(60000));
    errors += process.readAllStandardError();
    const QString said = QString::fromUtf8(errors);
    // A normal exit with status 1 shows the program caught SIGINT, finished the files it had
    // started and reported the interruption, instead of being killed by the signal.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(said.contains(QStringLiteral("第 2 行，壁纸：没有名为“桌面主题九”的壁纸")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("已中断")), qPrintable(said));
    // Only whole files, one per row made, and nothing else.
    const QStringList made = filesIn(out);
    QVERIFY2(!made.isEmpty() && made.size() < 200, qPrintable(made.join(QLatin1Char(' '))));
    for (const QString& name : made) {
        QVERIFY2(QRegularExpression(QStringLiteral("^f\\d{3}\\.bmp$")).match(name).hasMatch(),
                 qPrintable(name));
        // Every file has the same format and size of picture, so a file cut short would differ in
        // size from the first.
        QCOMPARE(QFileInfo(QDir(out).filePath(name)).size(), QFileInfo(QDir(out).filePath(made[0])).size());
        // Every file on disk must have been announced with its full path, so none was written
        // without being reported.
        QVERIFY(said.contains(QStringLiteral("→ %1").arg(QDir(out).filePath(name))));
    }
}

void TestBatch::shrinkDrawsAsTheWindowDoes()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QTemporaryDir directory;
    const QString cpu = QStringLiteral("英特尔 酷睿 i9-14900K 二十四核 三十二线程");
    QVERIFY(writeText(
        directory.filePath(QStringLiteral("sheet.csv")),
        QStringLiteral("类别,型号,处理器,价格,文件名\n台式机,M1,%1,4999,long\n台式机,M2,i5,4999,short\n")
            .arg(cpu)));
    DesktopWallpaperInfo info;
    info.themeIndex = 0;
    // The record the window builds for row 2, with the product name " M1" and its leading blank,
    // theme 0, the long CPU text and price 4999.
    info.productName = QStringLiteral(" M1");
    info.cpu = cpu;
    info.price = 4999;
    for (const bool shrink : {false, true}) {
        const QString out =
            directory.filePath(shrink ? QStringLiteral("shrunk") : QStringLiteral("designed"));
        QStringList arguments{directory.filePath(QStringLiteral("sheet.csv")), QStringLiteral("--out"), out};
        if (shrink) {
            arguments << QStringLiteral("--shrink");
        }
        const Run run = runProgram(arguments, directory.path());
        QCOMPARE(run.status, 0); // a text that does not fit is said, and the row still made
        // The file the window's Generate writes for the same values with the same choice.
        info.shrinkToFit = shrink;
        const QImage expected = composeDesktopWallpaper(info);
        // Converting the PNG read back to the composed image's format lets the two be compared
        // pixel for pixel.
        QCOMPARE(QImage(out + QStringLiteral("/long.png")).convertToFormat(expected.format()), expected);
        // Without --shrink the overflowing CPU text is reported and counted in the summary. With
        // --shrink it is drawn smaller to fit and nothing is said.
        const bool said = run.errors.contains(QStringLiteral("第 2 行，处理器：超出边框"));
        QCOMPARE(said, !shrink);
        QCOMPARE(run.errors.contains(QStringLiteral("生成 2 张壁纸（其中 1 张有放不下的文字）")), !shrink);
        QVERIFY2(!run.errors.contains(QStringLiteral("QStandardPaths")), qPrintable(run.errors));
    }
}

void TestBatch::whatAKilledBatchLeftIsRemoved()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QTemporaryDir directory;
    const QString out = directory.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    QVERIFY(QDir().mkpath(directory.filePath(QStringLiteral("data/murello-wallpaper/unfinished"))));
    // A temporary file noted by a process of an earlier boot, and a file of the shop's own.
    const QString leftover = QDir(out).filePath(QStringLiteral(".murello-AbCdEfGhIj"));
    const QString own = QDir(out).filePath(QStringLiteral(".murello-notes"));
    QVERIFY(writeText(leftover, QStringLiteral("half")));
    QVERIFY(writeText(own, QStringLiteral("kept")));
    // The record file's contents are the leftover's path, which is how the next run finds what to
    // remove.
    QVERIFY(
        writeText(directory.filePath(QStringLiteral("data/murello-wallpaper/unfinished/earlier-boot_1_1_0")),
                  leftover));
    QVERIFY(writeText(directory.filePath(QStringLiteral("sheet.csv")),
                      QStringLiteral("类别,价格\n台式机,4999\n")));
    // Set for this process so that runProgram's copy of the environment carries it, then unset so
    // later cases are not affected.
    qputenv("XDG_DATA_HOME", QFile::encodeName(directory.filePath(QStringLiteral("data"))));
    const Run run = runProgram(
        {directory.filePath(QStringLiteral("sheet.csv")), QStringLiteral("--out"), out}, directory.path());
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(run.status, 0);
    QVERIFY(!QFileInfo::exists(leftover));
    // The shop's own dot-file with the same prefix survives, so only the file named in the record
    // is removed.
    QVERIFY(QFileInfo::exists(own));
}

// On a file system without unnamed files (a FAT memory stick), each file is written under a
// temporary name: a batch killed at any point leaves no damaged wallpaper, and the next run removes
// what the killed ones left.
void TestBatch::killedWithoutUnnamedFilesNothingIsLeftOrDamaged()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QTemporaryDir directory;
    const QString out = directory.filePath(QStringLiteral("out"));
    QString sheet = QStringLiteral("类别,文件名,价格\n");
    for (int row = 0; row < 8; ++row) {
        sheet += QStringLiteral("台式机,展示机 %1,4999\n").arg(row);
    }
    QVERIFY(writeText(directory.filePath(QStringLiteral("sheet.csv")), sheet));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    // The preloaded helper library from the test binary's folder makes the program write as it
    // would on a file system without unnamed files.
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       QCoreApplication::applicationDirPath() + QStringLiteral("/helpers/libno_tmpfile.so"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), directory.filePath(QStringLiteral("data")));
    // The sanitizer build's runtime comes after the preloaded library.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS")) +
                                                           QStringLiteral(":verify_asan_link_order=0"));
    // --overwrite lets every run write the same eight names again, and two jobs keep two files in
    // flight at once.
    const QStringList arguments{QStringLiteral("batch"),
                                directory.filePath(QStringLiteral("sheet.csv")),
                                QStringLiteral("--out"),
                                out,
                                QStringLiteral("--overwrite"),
                                QStringLiteral("--jobs"),
                                QStringLiteral("2")};
    const auto leftovers = [&out] {
        // Hidden files with the temporary prefix are what a run killed mid-file leaves behind.
        return QDir(out).entryList({QStringLiteral(".murello-*")}, QDir::Files | QDir::Hidden);
    };
    // A whole run first, to kill the others anywhere within its time, however fast this build is.
    QElapsedTimer clock;
    clock.start();
    QProcess whole;
    whole.setProcessEnvironment(environment);
    whole.start(qEnvironmentVariable("WALLPAPER_BINARY"), arguments);
    QVERIFY(whole.waitForFinished(120000));
    QCOMPARE(whole.exitCode(), 0);
    // The full run's duration sets the range of kill delays, so kills land across a whole run on
    // fast and slow builds alike.
    const auto runTime = int(clock.elapsed());
    int killedMidFile = 0;
    // Killed once the wait returns true; then every wallpaper there is whole.
    const auto killWhen = [&](const std::function<bool(QProcess&)>& wait) {
        QProcess batch;
        batch.setProcessEnvironment(environment);
        batch.start(qEnvironmentVariable("WALLPAPER_BINARY"), arguments);
        QVERIFY(batch.waitForStarted());
        if (wait(batch)) {
            ::kill(pid_t(batch.processId()), SIGKILL);
        }
        QVERIFY(batch.waitForFinished());
        // A kill counts as mid-file when temporary files remain after it. Every finished PNG must
        // still decode at 1920 x 1080, so no damaged wallpaper ever has its final name.
        killedMidFile += leftovers().isEmpty() ? 0 : 1;
        for (const QString& name : QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files)) {
            QImageReader reader(QDir(out).filePath(name));
            QVERIFY2(reader.read().size() == QSize(1920, 1080),
                     qPrintable(name + QLatin1Char(' ') + reader.errorString()));
        }
    };
    // A fixed seed makes the kill times the same on every run of the test.
    QRandomGenerator random(20261216);
    for (int kill = 0; kill < 50; ++kill) {
        killWhen([&](QProcess&) {
            // Each delay lies between a twentieth of the full run and the whole of it: with a 2000
            // ms run, from 100 ms up to 1999 ms.
            QThread::msleep(random.bounded(runTime / 20, runTime));
            return true;
        });
        // A QVERIFY inside the lambda returns only from the lambda, so a failure is checked here
        // to leave the loop.
        if (QTest::currentTestFailed()) {
            return;
        }
    }
    // On a busy machine the whole run above may have been slow and every moment since too late:
    // then killed as soon as a file is seen being written.
    for (int aimed = 0; killedMidFile == 0 && aimed < 20; ++aimed) {
        killWhen([&](QProcess& batch) {
            while (leftovers().isEmpty()) {
                // Polls every millisecond for a temporary file. If the run ends first, no kill is
                // sent and false is returned.
                if (batch.waitForFinished(1)) {
                    return false;
                }
            }
            return true;
        });
        if (QTest::currentTestFailed()) {
            return;
        }
    }
    QVERIFY2(killedMidFile > 0, "no kill landed while a file was being written");
    QProcess last;
    last.setProcessEnvironment(environment);
    last.start(qEnvironmentVariable("WALLPAPER_BINARY"), arguments);
    QVERIFY(last.waitForFinished(120000));
    QCOMPARE(last.exitCode(), 0);
    // A final whole run must remove every leftover and leave exactly the eight wallpapers, with no
    // temporary file among them.
    QCOMPARE(leftovers(), QStringList());
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 8);
}

// A picture of another shape covers the wallpaper at the page's size, cut about its centre.
void TestBatch::ownBackgroundCoversTheWallpaper()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // Square: red above y 300, blue below y 1700, green between; covering 1920 x 1080 keeps rows
    // 460 to 1540 of it, so no red or blue.
    QTemporaryDir directory;
    QImage picture(2000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb colour = y < 300 ? qRgb(220, 0, 0) : y >= 1700 ? qRgb(0, 0, 220) : qRgb(0, 160, 0);
        std::fill_n(reinterpret_cast<QRgb*>(picture.scanLine(y)), picture.width(), colour);
    }
    // Both a PNG and a JPEG at quality 100 are used, so the covering does not depend on the
    // picture's format.
    for (const QString& type : {QStringLiteral("png"), QStringLiteral("jpg")}) {
        const QString background = directory.filePath(QStringLiteral("photo.") + type);
        QVERIFY(picture.save(background, nullptr, 100));
        const QString out = directory.filePath(QStringLiteral("out-") + type);
        const Run run = runProgram({kFixtures + QStringLiteral("utf8.csv"), QStringLiteral("--out"), out,
                                    QStringLiteral("--background"), background},
                                   directory.path());
        QVERIFY2(run.status == 0, qPrintable(run.errors));
        // No message about the background may appear: 2000 x 2000 is neither too large nor smaller
        // than the wallpaper.
        QVERIFY2(!run.errors.contains(QStringLiteral("背景图片")), qPrintable(run.errors));
        const QStringList made = filesIn(out);
        QCOMPARE(made.size(), 2);
        for (const QString& name : made) {
            const QImage wallpaper(QDir(out).filePath(name));
            QCOMPARE(wallpaper.size(), QSize(1920, 1080));
            // Where the layout draws nothing: the green middle, top to bottom.
            for (const QPoint at : {QPoint(10, 0), QPoint(500, 540), QPoint(10, 1079), QPoint(1900, 1079)}) {
                const QColor seen = wallpaper.pixelColor(at);
                // The thresholds allow for JPEG error while still telling green from red or blue.
                QVERIFY2(seen.green() > 140 && seen.red() < 20 && seen.blue() < 20,
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(seen.name()).arg(at.x()).arg(at.y())));
            }
        }
    }
}

namespace {

quint32 crc32(const QByteArray& bytes)
{
    // Bitwise CRC-32 as PNG chunks use it: the reflected polynomial 0xEDB88320, a start of all
    // ones and inversion at the end. 0u - (crc & 1u) is all ones when the low bit is set, so the
    // polynomial is applied without a branch.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    const auto bigEndian = [](quint32 value) {
        const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    };
    // A PNG chunk is the data length as four big-endian bytes, the type, the data, then the CRC of
    // the type and the data together.
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A PNG that says it is width x height and holds almost no pixels: what a picture bomb's header
// says before its data.
QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray header;
    // Width and height are appended in big-endian order, and the five fixed bytes after them
    // complete the 13-byte IHDR body.
    for (const quint32 value : {width, height}) {
        header.append(char(value >> 24))
            .append(char(value >> 16))
            .append(char(value >> 8))
            .append(char(value));
    }
    header.append("\x08\x02\x00\x00\x00", 5);
    // The IDAT chunk holds only two bytes, so the file claims its full size while carrying almost
    // no pixel data.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", QByteArray(header, 13)) +
           pngChunk("IDAT", QByteArray("\x78\x01", 2)) + pngChunk("IEND", {});
}

} // namespace

// The picture is looked at before anything is read or written: too large is refused with its size
// and the limit, too small is said once and enlarged.
void TestBatch::ownBackgroundIsCheckedFirst_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("fileSize"); // past the bytes: a sparse tail
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    // 32768 x 32768 is 1,073,741,824 pixels, past the limit of 200 million, so the header alone is
    // enough to refuse it.
    QTest::newRow("a header of 32768 x 32768")
        << pngHeader(32768, 32768) << qint64(0) << 2
        << QStringLiteral("背景图片“picture.png”是 32768×32768 像素，太大：最多 2 亿像素。");
    // (100 << 20) + 1 bytes is one byte past 100 MiB, and the message rounds it up to 101 MB.
    QTest::newRow("a small picture followed by junk past the file limit")
        << pngHeader(100, 100) << (qint64(100) << 20) + 1 << 2
        << QStringLiteral("背景图片“picture.png”有 101 MB，太大：最多 100 MB。");
    QImage small(100, 100, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QByteArray smallPng;
    QBuffer buffer(&smallPng);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && small.save(&buffer, "PNG"));
    // A real 100 x 100 picture is accepted with one warning and enlarged to cover 1920 x 1080.
    QTest::newRow("100 x 100") << smallPng << qint64(0) << 0
                               << QStringLiteral(
                                      "背景图片只有 100×100 像素，比壁纸的 1920×1080 小：放大后可能不清楚。");
}

void TestBatch::ownBackgroundIsCheckedFirst()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, fileSize);
    QFETCH(int, status);
    QFETCH(QString, said);
    QTemporaryDir directory;
    const QString background = directory.filePath(QStringLiteral("picture.png"));
    QFile file(background);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    QVERIFY(fileSize == 0 || file.resize(fileSize));
    file.close();
    const QString out = directory.filePath(QStringLiteral("out"));
    const Run run = runProgram({kFixtures + QStringLiteral("utf8.csv"), QStringLiteral("--out"), out,
                                QStringLiteral("--background"), background},
                               directory.path());
    QCOMPARE(run.status, status);
    // The message must be said exactly once, not once per row.
    QCOMPARE(run.errors.count(said), 1);
    if (status != 0) {
        // A refused background stops the run before the output folder is created.
        QVERIFY(!QFileInfo::exists(out));
        return;
    }
    const QStringList made = filesIn(out);
    QCOMPARE(made.size(), 2);
    const QImage wallpaper(QDir(out).filePath(made.constFirst()));
    QCOMPARE(wallpaper.size(), QSize(1920, 1080));
    // A pixel near the bottom-left corner, away from the layout, shows the enlarged picture's
    // colour.
    QCOMPARE(wallpaper.pixelColor(10, 1070), QColor(Qt::darkCyan));
}

// Each display machine's screen: a row's 尺寸, else --size; a shop's picture covers each size.
// Each size's picture is lent to every wallpaper made at that size; the last takes it whole, so
// that it is drawn on rather than copied, and nothing is lent past the count.
void TestBatch::ownBackgroundIsHandedToItsLastWallpaper()
{
    QTemporaryDir directory;
    const QString background = directory.filePath(QStringLiteral("photo.png"));
    QImage photo(1600, 900, QImage::Format_RGB32);
    photo.fill(QColor(30, 90, 150));
    QVERIFY(photo.save(background));
    // Two jobs use the default size, which gives 1920 x 1080 pictures, and the third asks for 1366
    // x 768. The shelf therefore holds one picture to lend twice and one to lend once.
    QList<batch::Job> jobs(3);
    jobs[2].size = QSize(1366, 768);
    const batch::ShopPicturesReading reading = batch::readShopPictures(background, jobs, {});
    QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
    const batch::ShopPictures copy = reading.pictures; // a copy lends from the same shelf

    std::optional<QImage> first = reading.pictures.lend(QSize(1920, 1080));
    QVERIFY(first && first->size() == QSize(1920, 1080));
    QVERIFY(!first->isDetached()); // still held for the second
    std::optional<QImage> second = copy.lend(QSize(1920, 1080));
    // The second lend, through a copy of ShopPictures, hands out the same image data as the first.
    QVERIFY(second && second->cacheKey() == first->cacheKey());
    first.reset();
    // Once first is dropped, second is the only holder: the last lend took the shelf's own
    // reference rather than copying.
    QVERIFY(second->isDetached());
    const std::optional<QImage> small = reading.pictures.lend(QSize(1366, 768));
    QVERIFY(small && small->isDetached() && small->size() == QSize(1366, 768));
    QCOMPARE(small->pixel(683, 384), qRgb(30, 90, 150));

    const std::optional<QImage> third = reading.pictures.lend(QSize(1920, 1080));
    // Past its count a size yields a null image, and a size no job asked for yields no image at
    // all.
    QVERIFY(third && third->isNull());
    QVERIFY(!reading.pictures.lend(QSize(2560, 1440)));
}

// A cut that needs no scaling is read where it lies when nothing else holds the picture, and drawn
// on there; a shared picture is copied and left as it was. Either way the cut has the pixels and
// the details of picture.copy(middle), and a scaled cut those of the copy scaled.
void TestBatch::ownBackgroundIsCutWhereItLies_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("wallpaper");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QRect>("middle");
    QTest::addColumn<bool>("inPlace");
    const int rgb = QImage::Format_RGB32;
    const QRect tall(0, 150, 1600, 900);
    const QRect wide(190, 0, 1280, 720);
    // 1600 x 1200 cut to 1600 x 900 needs no scaling, and rows 150 to 1049 are kept.
    QTest::newRow("taller, its own") << QSize(1600, 1200) << QSize(1600, 900) << rgb << false << tall << true;
    QTest::newRow("taller, shared") << QSize(1600, 1200) << QSize(1600, 900) << rgb << true << tall << false;
    // 1660 x 720 cut to 1280 x 720 drops 190 columns on each side.
    QTest::newRow("wider, with alpha")
        << QSize(1660, 720) << QSize(1280, 720) << int(QImage::Format_ARGB32) << false << wide << true;
    // 720 rows of 1366 x 768 are 1280.6 columns wide: the cut is 1281 of them, scaled.
    QTest::newRow("wider, scaled") << QSize(1660, 720) << QSize(1366, 768) << rgb << false
                                   << QRect(189, 0, 1281, 720) << false;
    // A one-byte-a-pixel picture is expected to come back copied, not cut in place.
    QTest::newRow("grey, a byte a pixel")
        << QSize(1600, 1200) << QSize(1600, 900) << int(QImage::Format_Grayscale8) << false << tall << false;
}

void TestBatch::ownBackgroundIsCutWhereItLies()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, wallpaper);
    QFETCH(int, format);
    QFETCH(bool, shared);
    QFETCH(QRect, middle);
    QFETCH(bool, inPlace);
    QImage source(picture, QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        auto* const line = reinterpret_cast<QRgb*>(source.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // Each channel varies with x and y by a different modulus, so any offset or stride
            // error in the cut changes pixels.
            line[x] = qRgba(x % 251, y % 241, (x + y) % 239, 128 + (x * y) % 128);
        }
    }
    source = source.convertToFormat(QImage::Format(format));
    // Colour space, resolution and a text key are set so that the cut can be checked to carry them
    // over.
    source.setColorSpace(QColorSpace::SRgb);
    source.setDotsPerMeterX(4000);
    source.setDotsPerMeterY(3000);
    source.setText(QStringLiteral("Description"), QStringLiteral("门店"));
    // The expected result is built the plain way, copy then scale, to compare with coverPicture's.
    const QImage expected =
        middle.size() == wallpaper
            ? source.copy(middle)
            : source.copy(middle).scaled(wallpaper, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // before is a deep copy, to prove a shared source is left exactly as it was.
    const QImage before = source.copy();
    // Address of the middle's first pixel in the source buffer; the cut's bits start there exactly
    // when it was cut in place.
    const uchar* const start = source.constBits() + middle.y() * source.bytesPerLine() + middle.x() * 4;
    // Keeping a second reference makes the source shared, so coverPicture must not draw on its
    // buffer.
    const QImage keptAside = shared ? source : QImage();
    QImage cut = imaging::coverPicture(std::move(source), wallpaper);

    QCOMPARE(cut, expected);
    QCOMPARE(cut.colorSpace(), expected.colorSpace());
    QCOMPARE(cut.dotsPerMeterX(), 4000);
    QCOMPARE(cut.dotsPerMeterY(), 3000);
    QCOMPARE(cut.text(QStringLiteral("Description")), QStringLiteral("门店"));
    QCOMPARE(cut.constBits() == start, inPlace);
    QPainter(&cut).fillRect(QRect(0, 0, 40, 40), Qt::white);
    // Painting must not move an in-place cut either: the cut owns its buffer and does not detach.
    QCOMPARE(cut.constBits() == start, inPlace);
    QCOMPARE(cut.pixel(0, 0), qRgb(255, 255, 255));
    if (shared) {
        QCOMPARE(keptAside, before);
    }
}

void TestBatch::eachRowAtItsOwnSize()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QTemporaryDir directory;
    QImage picture(1920, 1200, QImage::Format_RGB32);
    picture.fill(qRgb(0, 128, 128));
    const QString background = directory.filePath(QStringLiteral("teal.png"));
    QVERIFY(picture.save(background));
    // Sizes may be written with x or ×. An empty 尺寸 falls back to --size, and 800 x 600 is below
    // the allowed range, so that row alone fails and the run gives status 1.
    QVERIFY(writeText(directory.filePath(QStringLiteral("sheet.csv")),
                      QStringLiteral("类别,型号,推荐价格,尺寸,文件名\n"
                                     "笔记本,1,5299,2560x1600,a\n"
                                     "笔记本,2,5399,3000×2000,b\n"
                                     "台式机,,4999,,c\n"
                                     "笔记本,4,5599,800x600,d\n"
                                     "台式机,,4999,1080x1920,e\n")));
    const QString out = directory.filePath(QStringLiteral("out"));
    const Run run = runProgram({directory.filePath(QStringLiteral("sheet.csv")), QStringLiteral("--out"), out,
                                QStringLiteral("--size"), QStringLiteral("3440x1440"),
                                QStringLiteral("--background"), background},
                               directory.path());
    QCOMPARE(run.status, 1);
    QVERIFY2(run.errors.contains(QStringLiteral(
                 "第 5 行，尺寸：尺寸 800×600 超出范围：宽 1024 到 7680、高 600 到 4320 像素")),
             qPrintable(run.errors));
    const std::map<QString, QSize> expected{{QStringLiteral("a.png"), QSize(2560, 1600)},
                                            {QStringLiteral("b.png"), QSize(3000, 2000)},
                                            {QStringLiteral("c.png"), QSize(3440, 1440)},
                                            {QStringLiteral("e.png"), QSize(1080, 1920)}};
    QCOMPARE(filesIn(out).size(), int(expected.size()));
    for (const auto& [name, size] : expected) {
        const QImage made(QDir(out).filePath(name));
        QCOMPARE(made.size(), size);
        // A teal pixel near the bottom-left shows every size was covered by the shop's picture.
        QCOMPARE(made.pixel(4, size.height() - 4), qRgb(0, 128, 128));
    }
}

// A run of many rows on two themes asks its loader for each theme's background once, at the design
// size and at another, with one thread or four; every file is what the row makes alone.
void TestBatch::aRunMakesEachBackgroundOnce_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("jobs");
    QTest::newRow("design size, one job") << QSize() << 1;
    QTest::newRow("design size, four jobs") << QSize() << 4;
    QTest::newRow("another size, four jobs") << QSize(1366, 768) << 4;
}

void TestBatch::aRunMakesEachBackgroundOnce()
{
    QFETCH(QSize, size);
    QFETCH(int, jobs);
    QList<QStringList> rows{{QStringLiteral("类别"), QStringLiteral("系列"), QStringLiteral("型号"),
                             QStringLiteral("价格"), QStringLiteral("壁纸")}};
    // Twelve rows alternate between themes 1 and 2, by row % 2 + 1.
    for (int row = 1; row <= 12; ++row) {
        rows << QStringList{QStringLiteral("台式机"), QStringLiteral("天逸"),
                            QStringLiteral("510S %1").arg(row), QString::number(4000 + row),
                            QString::number(row % 2 + 1)};
    }
    const Plan plan = planBatch(sheetOf(rows), imaging::FileType::Bmp);
    QCOMPARE(plan.jobs.size(), 12);
    std::mutex lock;
    QMap<QString, int> loads;
    const auto counted = [&](QStringView key) {
        {
            // The count is guarded because with four jobs the loader can be called from several
            // threads at once.
            const std::scoped_lock guard(lock);
            ++loads[key.toString()];
        }
        // Each theme its own picture, with a tile that tells a drawn-on copy from a clean one.
        QImage picture(1920, 1080, QImage::Format_RGB32);
        picture.fill(key.endsWith(u'1') ? qRgb(20, 60, 120) : qRgb(120, 60, 20));
        return picture;
    };
    QTemporaryDir run;
    QTemporaryDir alone;
    RunOptions options;
    options.folder = run.path();
    options.format = imaging::FileType::Bmp;
    options.jobs = jobs;
    options.loader = counted;
    options.size = size;
    QCOMPARE(runBatch(plan.jobs, options, std::atomic<bool>(false)).made, 12);
    const QMap<QString, int> once{{QStringLiteral("DESKTOP_THEME1"), 1},
                                  {QStringLiteral("DESKTOP_THEME2"), 1}};
    // Each theme's background is loaded once, with one thread or four and at either size, so the
    // run shares backgrounds between its rows.
    QCOMPARE(loads, once);

    options.folder = alone.path();
    // makeWallpaper on each job alone must give the same bytes, so sharing a background never lets
    // one row's drawing reach another row's file.
    for (const Job& job : plan.jobs) {
        QVERIFY(makeWallpaper(job, options).made);
    }
    QCOMPARE(filesIn(run.path()).size(), 12);
    QCOMPARE(filesIn(run.path()), filesIn(alone.path()));
    for (const QString& name : filesIn(run.path())) {
        QVERIFY2(readAll(run.filePath(name)) == readAll(alone.filePath(name)), qPrintable(name));
    }
}

// The composition draws on a copy of its own: the background the cache keeps, and hands to the
// next wallpaper, stays as it was made, whatever its format.
void TestBatch::aKeptBackgroundIsNeverDrawnOn_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("ownLoader");
    QTest::newRow("desktop, embedded, design size") << int(Page::Desktop) << QSize() << false;
    QTest::newRow("notebook, embedded, design size") << int(Page::Notebook) << QSize() << false;
    QTest::newRow("desktop, drawn, another size") << int(Page::Desktop) << QSize(1366, 768) << false;
    QTest::newRow("desktop, a shop's picture, design size") << int(Page::Desktop) << QSize() << true;
    QTest::newRow("notebook, a shop's picture, another size")
        << int(Page::Notebook) << QSize(1366, 768) << true;
}

void TestBatch::aKeptBackgroundIsNeverDrawnOn()
{
    QFETCH(int, page);
    QFETCH(QSize, size);
    QFETCH(bool, ownLoader);
    // RGB32 without alpha is the format the surface shares instead of converting.
    const BackgroundLoader shopPicture = [](QStringView) {
        QImage picture(1920, 1080, QImage::Format_RGB32);
        picture.fill(qRgb(40, 80, 160));
        return picture;
    };
    const BackgroundCache cache;
    // loaderFor builds a caching loader for this page and size, over the shop picture loader or,
    // when that is empty, the page's own backgrounds.
    const BackgroundLoader loader =
        cache.loaderFor(Page(page), size, ownLoader ? shopPicture : BackgroundLoader());
    WallpaperRecord record;
    if (Page(page) == Page::Desktop) {
        DesktopWallpaperInfo info;
        info.themeIndex = 1;
        info.productName = QStringLiteral("天逸 510S");
        info.cpu = QStringLiteral("英特尔 酷睿 i5-13400");
        info.price = 4999;
        record = info;
    } else {
        NotebookWallpaperInfo info;
        info.themeIndex = 1;
        info.modelIndex = 1;
        info.productName = QStringLiteral("轻风 14");
        info.price = 5299;
        record = info;
    }
    const QString key = Page(page) == Page::Desktop ? QStringLiteral("DESKTOP_THEME2")
                                                    : NotebookThemeTable(1).backgroundKey.toString();
    const QImage kept = loader(key);
    QVERIFY(!kept.isNull());
    // clean is a deep copy taken before any composition, the standard the kept image must still
    // match afterwards.
    const QImage clean = kept.copy();
    const QImage first = composeWallpaper(record, size, loader);
    // Composing twice with one loader must give equal images; a first composition that drew on the
    // kept background would change the second.
    const QImage second = composeWallpaper(record, size, loader);
    QVERIFY(!first.isNull());
    QVERIFY(first != clean.convertToFormat(first.format())); // the texts are drawn on the wallpaper
    QCOMPARE(second, first);
    QVERIFY(loader(key) == clean);
    // The same cacheKey shows the kept image itself was handed out again, not reloaded.
    QCOMPARE(loader(key).cacheKey(), kept.cacheKey());
    QCOMPARE(cache.keptCount(), 1);
}

// Past its budget the cache lets go of the background used longest ago; one alone past it is
// handed out but not kept.
void TestBatch::keptBackgroundsStayInTheirBudget()
{
    QMap<QString, int> loads;
    const BackgroundLoader counted = [&](QStringView key) {
        ++loads[key.toString()];
        QImage picture(100, 100, QImage::Format_RGB32); // 40,000 bytes
        picture.fill(Qt::gray);
        return picture;
    };
    // A budget of 100,000 bytes holds two 40,000-byte pictures. After A, B, A, C, B is the one
    // used longest ago, so keeping C lets go of B.
    const BackgroundCache cache(100'000);
    const BackgroundLoader loader = cache.loaderFor(Page::Desktop, QSize(), counted);
    for (const QString& key :
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}) {
        QVERIFY(!loader(key).isNull());
    }
    QCOMPARE(cache.keptCount(), 2); // A and C: B was used longest ago
    QCOMPARE(cache.keptBytes(), qsizetype(80'000));
    // A is still kept and not loaded again, while B was let go and loads a second time.
    QVERIFY(!loader(QStringLiteral("A")).isNull());
    QVERIFY(!loader(QStringLiteral("B")).isNull());
    const QMap<QString, int> expected{
        {QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}, {QStringLiteral("C"), 1}};
    QCOMPARE(loads, expected);

    // A 30,000-byte budget is below one 40,000-byte picture, so D is loaded and handed out each
    // time but never kept.
    const BackgroundCache small(30'000);
    const BackgroundLoader tight = small.loaderFor(Page::Desktop, QSize(), counted);
    QVERIFY(!tight(QStringLiteral("D")).isNull());
    QVERIFY(!tight(QStringLiteral("D")).isNull());
    QCOMPARE(small.keptCount(), 0);
    QCOMPARE(small.keptBytes(), qsizetype(0));
    QCOMPARE(loads.value(QStringLiteral("D")), 2);
}

// What zbarimg, a real QR reader, reads in the picture at path: its lines, without the symbology.
QStringList codesIn(const QString& path)
{
    QProcess reader;
    reader.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), path});
    // On a timeout a line saying so is returned, so the comparison fails with a readable reason.
    if (!reader.waitForFinished(60000)) {
        return {QStringLiteral("zbarimg did not run")};
    }
    // --raw prints only the decoded data, one line per code found.
    return QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestBatch::priceCardsAreDrawnAsOfTheRunsMoment()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QTemporaryDir directory;
    const QString url = QStringLiteral("https://shop.example.cn/p/m500?from=wallpaper");
    // Six rows of one model: a promotion with strike price, instalments and code; one that starts
    // later; a plain row; a strike price below the price; an instalment count not offered; and a
    // zero promotion price.
    QVERIFY(writeText(
        directory.filePath(QStringLiteral("sheet.csv")),
        QStringLiteral("类别,系列,型号,价格,原价,促销价,促销语,促销开始,促销结束,分期,二维码,文件名\n"
                       "台式机,家悦,M500,5999,6499,4599,限时特惠,2026-12-18,2026/12/31 20:00,12,%1,promo\n"
                       "台式机,家悦,M500,5999,,4599,限时特惠,2026-12-21 10:00,,,,later\n"
                       "台式机,家悦,M500,5999,,,,,,,,plain\n"
                       "台式机,家悦,M500,5999,4999,,,,,,,marked-down\n"
                       "台式机,家悦,M500,5999,,,,,,5,,five\n"
                       "台式机,家悦,M500,5999,,0,限时特惠,2026-12-18,2026-12-31,,,zero\n")
            .arg(url)));
    const QString out = directory.filePath(QStringLiteral("out"));
    // --at fixes the moment the price cards are drawn for, so the outcome does not depend on the
    // clock.
    const Run run = runProgram({directory.filePath(QStringLiteral("sheet.csv")), QStringLiteral("--out"), out,
                                QStringLiteral("--at"), QStringLiteral("2026-12-20 10:00")});
    QCOMPARE(run.status, 1);
    // A row that cannot be drawn as written fails alone, in the form's words.
    QVERIFY2(
        run.errors.contains(QStringLiteral("第 5 行，原价：原价 4999 元不高于现价 5999 元，不能标为划线价")),
        qPrintable(run.errors));
    QVERIFY2(
        run.errors.contains(QStringLiteral("第 6 行，分期：“5”不是可选的期数：只能是 3、6、12 或 24 期")),
        qPrintable(run.errors));
    // In its window the promotion's price is the one drawn: a 0 there is refused as the price's is.
    QVERIFY2(run.errors.contains(QStringLiteral(
                 "第 7 行，促销价：“0”是 0 元，表格里的 0 多半是查找没有找到，请填写实际价格")),
             qPrintable(run.errors));
    QCOMPARE(filesIn(out), (QStringList{QStringLiteral("later.png"), QStringLiteral("plain.png"),
                                        QStringLiteral("promo.png")}));
    // Before its start a promotion leaves the wallpaper exactly as without one.
    QCOMPARE(readAll(QDir(out).filePath(QStringLiteral("later.png"))),
             readAll(QDir(out).filePath(QStringLiteral("plain.png"))));
    QVERIFY(readAll(QDir(out).filePath(QStringLiteral("promo.png"))) !=
            readAll(QDir(out).filePath(QStringLiteral("plain.png"))));

    // The code reads back with a real reader, at full size and scaled down to a small screen.
    const QString promo = QDir(out).filePath(QStringLiteral("promo.png"));
    QCOMPARE(codesIn(promo), QStringList{url});
    const QString small = directory.filePath(QStringLiteral("small.png"));
    QVERIFY(QImage(promo).scaledToWidth(1366, Qt::SmoothTransformation).save(small));
    QCOMPARE(codesIn(small), QStringList{url});

    // Made as of a later moment: the first row's promotion is over (its code stays, which keeps to
    // no window), the second's has begun.
    const QString next = directory.filePath(QStringLiteral("next"));
    QCOMPARE(runProgram({directory.filePath(QStringLiteral("sheet.csv")), QStringLiteral("--out"), next,
                         QStringLiteral("--at"), QStringLiteral("2027-01-01")})
                 .status,
             1);
    const auto made = [](const QString& folder, const char* name) {
        return readAll(QDir(folder).filePath(QString::fromLatin1(name)));
    };
    // At the later moment the later row's promotion has begun and the first row's has ended, so
    // both files change from the first run.
    QVERIFY(made(next, "later.png") != made(out, "later.png"));
    QVERIFY(made(next, "promo.png") != made(out, "promo.png"));
    // The code is still drawn after the first row's promotion ends.
    QCOMPARE(codesIn(QDir(next).filePath(QStringLiteral("promo.png"))), QStringList{url});
}

void TestBatch::promotionDatesFromASpreadsheetProgram_data()
{
    QTest::addColumn<QString>("at");
    QTest::addColumn<QStringList>("promoted"); // the files that differ from the row without a promotion
    // Gnumeric's workbook: a date cell, a date-and-time cell, a date written in Chinese and a bare
    // day number (46387.8333: 2026-12-31 20:00).
    const QStringList both{QStringLiteral("day-number.png"), QStringLiteral("running.png")};
    QTest::newRow("a minute before the ends") << "2026-12-31 19:59" << both;
    QTest::newRow("the day the third ended")
        << "2026-12-19 23:59"
        << QStringList{QStringLiteral("day-number.png"), QStringLiteral("ended.png"),
                       QStringLiteral("running.png")};
    QTest::newRow("after the ends") << "2026-12-31 20:00" << QStringList{QStringLiteral("running.png")};
}

void TestBatch::promotionDatesFromASpreadsheetProgram()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QString, at);
    QFETCH(QStringList, promoted);
    QTemporaryDir directory;
    const QString out = directory.filePath(QStringLiteral("out"));
    // Every row of the workbook is made, so the status is 0.
    QCOMPARE(runProgram({kFixtures + QStringLiteral("promotion.xlsx"), QStringLiteral("--out"), out,
                         QStringLiteral("--at"), at})
                 .status,
             0);
    const QByteArray plain = readAll(QDir(out).filePath(QStringLiteral("plain.png")));
    QStringList differing;
    for (const QString& name : filesIn(out)) {
        // Files are compared as bytes with the row without a promotion; a promotion outside its
        // window must draw nothing different.
        if (readAll(QDir(out).filePath(name)) != plain) {
            differing << name;
        }
    }
    // The first row's instalments keep to no window: it always differs.
    QCOMPARE(differing, promoted);
}

void TestBatch::aPriceNoFontDrawsIsNotMade_data()
{
    QTest::addColumn<QByteArray>("fontFolder"); // the only one fontconfig knows; empty: the system's
    QTest::addColumn<QString>("cpu");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("files");
    // With no font folder at all, the price's digits and 元 cannot be drawn, so the row is not made
    // and the run gives status 1.
    QTest::newRow("no font at all")
        << QByteArray("none") << QStringLiteral("i5") << 1
        << QStringLiteral("第 2 行，价格：“4”（U+0034）、“9”（U+0039）、“元”（U+5143）没有字体能显示，"
                          "价格画不出来，这张壁纸没有生成（M500.png）")
        << QStringList();
    // The figures are there: the price reads, and its unit's box is said as any other text's.
    QTest::newRow("a Latin face only")
        << QByteArray("/usr/share/fonts/truetype/dejavu") << QStringLiteral("i5") << 0
        << QStringLiteral("第 2 行，价格：“元”（U+5143）没有字体能显示\n")
        << QStringList{QStringLiteral("M500.png")};
    // U+0378 is unassigned in Unicode, so no font has it; the rest of the CPU text is drawn and
    // the file is made.
    QTest::newRow("a character in the CPU that no font has")
        << QByteArray() << QStringLiteral("i5\u0378") << 0
        << QStringLiteral("第 2 行，处理器：“\u0378”（U+0378）没有字体能显示\n")
        << QStringList{QStringLiteral("M500.png")};
}

void TestBatch::aPriceNoFontDrawsIsNotMade()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QByteArray, fontFolder);
    QFETCH(QString, cpu);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(QStringList, files);
    QTemporaryDir directory;
    QMap<QString, QString> variables;
    if (!fontFolder.isEmpty()) {
        const QString config = directory.filePath(QStringLiteral("fonts.conf"));
        QFile fonts(config);
        QVERIFY(fonts.open(QIODevice::WriteOnly));
        // The configuration lists only the chosen folder, or none, and points fontconfig's cache
        // into the temporary directory.
        fonts.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n" +
                    (fontFolder == "none" ? QByteArray() : "<dir>" + fontFolder + "</dir>\n") + "<cachedir>" +
                    QFile::encodeName(directory.filePath(QStringLiteral("cache"))) +
                    "</cachedir>\n</fontconfig>\n");
        fonts.close();
        variables.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    }
    const QString sheet = directory.filePath(QStringLiteral("sheet.csv"));
    QVERIFY(writeText(sheet, QStringLiteral("类别,型号,处理器,价格\n台式机,M500,%1,4999\n").arg(cpu)));
    const QString out = directory.filePath(QStringLiteral("out"));
    // The FONTCONFIG_FILE passed in variables makes the child's fontconfig read this configuration
    // instead of the system's.
    const Run run = runProgram({sheet, QStringLiteral("--out"), out}, {}, variables);
    QVERIFY2(run.errors.contains(said), qPrintable(run.errors));
    QCOMPARE(run.status, status);
    QCOMPARE(filesIn(out), files);
}

QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
