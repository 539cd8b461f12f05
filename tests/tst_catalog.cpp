// The model catalog as the shop's data: read from a sheet, written whole, the built-in one when the
// shop's cannot be used, and a batch row's own selling points.
#include "TestSupport.h"
#include "core/batch/Plan.h"
#include "core/catalog/ModelCatalog.h"
#include "core/catalog/Themes.h"
#include "core/sheet/Sheet.h"
#include "core/sheet/XlsxWriter.h"
#include "core/system/AtomicFile.h"
#include "core/wallpaper/FormReading.h"
#include "core/wallpaper/NotebookWallpaper.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace catalog;

namespace {

// Returns true only when the file opened for writing and every byte of text was written, so a
// short write fails the test's QVERIFY instead of leaving a truncated sheet behind.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A file that cannot be opened gives a fixed marker rather than an empty array, so it can never
// compare equal to a file that was expected to be empty or unchanged.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Uses lstat, so a symbolic link reports its own mode and not its target's; the link checks
// further down depend on that. A missing path gives 0, so two checks of an absent path still
// compare equal.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

// The result of one run of the command. Status stays -1 when no run result is filled in, which
// matches none of the statuses the tests expect (0, 1 and 2).
struct Run {
    int status = -1;
    QString output;
    QString errors;
};

// The catalog command, its data folder in dir.
Run catalogCommand(const QTemporaryDir& dir, const QStringList& arguments)
{
    // XDG_DATA_HOME is pointed into dir, so the catalog the command keeps lands under dir/data and
    // never touches the real user's one. The program comes from WALLPAPER_BINARY, and "catalog"
    // always goes first, ahead of the test's own arguments.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("WALLPAPER_BINARY"),
                  QStringList{QStringLiteral("catalog")} + arguments);
    process.waitForFinished(60000);
    return Run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
               QString::fromUtf8(process.readAllStandardError())};
}

// The shop's catalog file as the command keeps it for dir.
QString keptCatalog(const QTemporaryDir& dir)
{
    // Must agree with the XDG_DATA_HOME that catalogCommand sets: the data folder, then the
    // program's own subfolder and file name.
    return dir.filePath(QStringLiteral("data/murello-wallpaper/型号库.csv"));
}

// Sets the built-in catalog back however a test ends.
struct BuiltInAfterwards {
    // Declared first in each test that changes the catalog in force. Its destructor runs even when
    // a failed QVERIFY returns early, so a shop catalog never carries over into the tests that
    // follow in the same process.
    ~BuiltInAfterwards() { setCatalogInForce(builtInCatalog()); }
};

} // namespace

// Each slot builds its own temporary folder. Slots that start the program or python go through
// SKIP_WHERE_CHILDREN_CANNOT_START first, and those that need root skip with a message when they
// cannot get it.
class TestCatalog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theBuiltInCatalogGoesOutAndBackUnchanged();
    void everyBuiltInModelIsFoundByItsNameAndFitsItsCards();
    void anImportedCopyOfTheBuiltInOneDrawsTheSame();
    void aShopsModelIsDrawnWithItsPoints();
    void badCatalogsAreRefusedWithTheirRows_data();
    void badCatalogsAreRefusedWithTheirRows();
    void aWorkbookGoesToAndFromASpreadsheetLibrary();
    void suggestedPricesGoToAndFromASpreadsheetLibrary();
    void aDamagedCatalogOnDiskFallsBack();
    void aFailedSaveKeepsTheOldCatalog();
    void theCommandLineImportsExportsAndResets();
    void anImportPastWhatTheReaderReadsBackIsRefusedWhole();
    void aCatalogIsHeldToTheFileTheReaderTakes();
    void anExportReplacesAFileOnlyWhenAsked_data();
    void anExportReplacesAFileOnlyWhenAsked();
    void aCatalogLinkedToASharedOneUpdatesTheShare();
    void killedWhileSavingItLeavesACatalogWhole();
    void aBatchRowsOwnPointsOverrideOnlyThatRow();
    void aBatchRowsPointIsHeldToTheLimit();
};

// Saving then reading must give an equal catalog. A second save of what was read must give the
// same bytes, so the writer puts nothing into the file that changes from one save to the next.
void TestCatalog::theBuiltInCatalogGoesOutAndBackUnchanged()
{
    QTemporaryDir dir;
    const Catalog builtIn = builtInCatalog();
    // The same count of 55 built-in models appears in the command's messages checked further down.
    QCOMPARE(builtIn.models.size(), std::size_t(55));
    QVERIFY(catalogProblems(builtIn).isEmpty());
    const QString path = dir.filePath(QStringLiteral("型号库.csv"));
    QCOMPARE(saveCatalog(path, builtIn), int(imaging::SaveOk));
    const CatalogReading first = readCatalogFile(path);
    QVERIFY2(first.catalog, qPrintable(first.problems.join(QLatin1Char('\n'))));
    QCOMPARE(*first.catalog, builtIn);
    // Out and in again: the same catalog, the same bytes.
    const QString again = dir.filePath(QStringLiteral("again.csv"));
    QCOMPARE(saveCatalog(again, *first.catalog), int(imaging::SaveOk));
    QFile a(path);
    QFile b(again);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), b.readAll());
}

// What a shop gets for each built-in model: a sheet's row that names it, with or without the brand,
// draws that model, and its three selling points stand whole inside their cards on the wallpaper.
void TestCatalog::everyBuiltInModelIsFoundByItsNameAndFitsItsCards()
{
    const Catalog builtIn = builtInCatalog();
    QList<QStringList> rows{{QStringLiteral("类别"), QStringLiteral("型号"), QStringLiteral("推荐价格")}};
    for (const Model& model : builtIn.models) {
        rows << QStringList{QStringLiteral("笔记本"), model.name, QStringLiteral("4999")};
        // Each branded model is tried a second time without its brand. mid(8) drops the eight
        // characters of "Murello " with its space, so "Murello 轻风 14" is also written as "轻风 14".
        if (model.name.startsWith(QStringLiteral("Murello "))) {
            rows << QStringList{QStringLiteral("笔记本"), model.name.mid(8), QStringLiteral("4999")};
        }
    }
    const batch::Plan plan = batch::planBatch(platform::sheetFromRows(rows), imaging::FileType::Png);
    QVERIFY2(plan.problems.isEmpty(), qPrintable(plan.problems.join(QLatin1Char('\n'))));
    // Every row must become exactly one job: a name that matched no model, or two models, would
    // show up here or in the problems above.
    QCOMPARE(plan.jobs.size(), qsizetype(rows.size() - 1));
    for (const batch::Job& job : plan.jobs) {
        // A job's rowNumber counts the header as row 1, so rowNumber - 1 indexes rows directly.
        // For example, the first model sits at rows[1] and its job carries rowNumber 2.
        const QString written = rows[job.rowNumber - 1][1];
        NotebookWallpaperInfo info = notebookRecord(job.notebook);
        QVERIFY(lookUpNotebookModel(info));
        const Model& model = builtIn.models[std::size_t(job.notebook.modelRow)];
        QVERIFY2(model.name == written || model.name == QStringLiteral("Murello ") + written,
                 qPrintable(written + QStringLiteral(" drew ") + model.name));
        // Only the first point is compared with the catalog; all three are then measured against
        // the card they are drawn in.
        QCOMPARE(info.featureLine1, model.points[0]);
        const QStringList overflows =
            sellingPointOverflows({info.featureLine1, info.featureLine2, info.featureLine3});
        QVERIFY2(overflows.isEmpty(), qPrintable(model.name + QLatin1Char(' ') + overflows.join(u' ')));
    }
}

// Draws the first model, the last (54 of 55) and two between them with the built-in catalog, then
// again with a saved copy loaded as the shop's. The images must match pixel for pixel, so nothing
// that is drawn is lost in the round trip.
void TestCatalog::anImportedCopyOfTheBuiltInOneDrawsTheSame()
{
    const BuiltInAfterwards restore;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("型号库.csv"));
    QCOMPARE(saveCatalog(path, builtInCatalog()), int(imaging::SaveOk));
    const auto draw = [](int model) {
        NotebookWallpaperInfo info;
        info.modelIndex = model;
        info.productName = QStringLiteral("轻风 14");
        return composeNotebookWallpaper(info, [](QStringView) { return testing::greySurface(1920, 1200); });
    };
    QList<QImage> before;
    for (const int model : {0, 7, 41, 54}) {
        before << draw(model);
    }
    const LoadedCatalog loaded = loadCatalog(path);
    // own is true because the file at path was read as the shop's catalog, not replaced by the
    // built-in one.
    QVERIFY(loaded.own);
    setCatalogInForce(loaded.catalog);
    int at = 0;
    for (const int model : {0, 7, 41, 54}) {
        QCOMPARE(draw(model), before[at++]);
    }
}

// With a one-model shop catalog in force, index 0 takes that model's points. Index 1 lies past the
// end, so the lookup reports failure instead of reaching into the built-in list.
void TestCatalog::aShopsModelIsDrawnWithItsPoints()
{
    const BuiltInAfterwards restore;
    Catalog shop{
        {{QStringLiteral("新品 X1"),
          {QStringLiteral("第一条卖点"), QStringLiteral("第二条卖点"), QStringLiteral("第三条卖点")}}}};
    setCatalogInForce(shop);
    QCOMPARE(notebookModelNames(), QStringList{QStringLiteral("新品 X1")});
    NotebookWallpaperInfo info;
    info.modelIndex = 0;
    QVERIFY(lookUpNotebookModel(info));
    QCOMPARE(info.featureLine2, QStringLiteral("第二条卖点"));
    info.modelIndex = 1; // past the shop's one model
    QVERIFY(!lookUpNotebookModel(info));
}

// Each row pairs the bytes of a sheet with a message that must be among the problems. Row numbers
// count the header as row 1, so the second model line is "第 3 行".
void TestCatalog::badCatalogsAreRefusedWithTheirRows_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QString>("said");
    const QByteArray header = "型号,卖点1,卖点2,卖点3\n";
    const QByteArray good = "轻风 14,轻薄,长续航,快充\n";
    QTest::newRow("two selling points") << header + good + "锐行 X5,商务,耐用,\n"
                                        << QStringLiteral("第 3 行：卖点3 是空的：每个型号要有三条卖点");
    QTest::newRow("no name") << header + ",轻薄,长续航,快充\n" + good
                             << QStringLiteral("第 2 行：型号是空的");
    // "轻风  14 " has a doubled inner space and a trailing space, yet it still clashes with "轻风 14".
    // The message quotes the name with its trailing blank gone but its inner spaces kept.
    QTest::newRow("a name twice, written otherwise")
        << header + good + "轻风  14 ,a,b,c\n"
        << QStringLiteral("第 3 行：型号“轻风  14”和第 2 行重复");
    // The limits are shown through their boundaries: 53 characters for a point and 65 for a name,
    // each one past the highest count the catalog accepts.
    QTest::newRow("a point too long")
        << header + "轻风 14," + QString(QChar(u'长')).repeated(53).toUtf8() + ",b,c\n"
        << QStringLiteral("第 2 行：卖点1 有 53 个字，超过 52 个字的上限");
    QTest::newRow("a name too long") << header + QString(QChar(u'名')).repeated(65).toUtf8() + ",a,b,c\n" +
                                            good
                                     << QStringLiteral("第 2 行：型号有 65 个字，超过 64 个字的上限");
    QTest::newRow("a column missing") << QByteArray("型号,卖点1,卖点2\n") + "轻风 14,a,b\n"
                                      << QStringLiteral("没有“卖点3”列");
    QTest::newRow("a column it does not know")
        << QByteArray("型号,卖点1,卖点2,卖点3,卖点4\n") + good << QStringLiteral("不认识的列“卖点4”");
    QTest::newRow("no models") << header << QStringLiteral("型号库里一个型号也没有");
    QTest::newRow("a quote left open") << header + good + "\"锐行,a,b,c\n" << QStringLiteral("引号没有结束");
    // The price column is optional, but when it is present it must hold a price above zero and may
    // appear only once.
    const QByteArray priced = "型号,卖点1,卖点2,卖点3,建议零售价\n";
    QTest::newRow("a suggested price that is no price")
        << priced + "轻风 14,轻薄,长续航,快充,面议\n"
        << QStringLiteral("第 2 行，建议零售价：“面议”不是价格");
    QTest::newRow("a suggested price of nothing") << priced + "轻风 14,轻薄,长续航,快充,0\n"
                                                  << QStringLiteral("第 2 行，建议零售价：不能是 0 元");
    QTest::newRow("the suggested price twice")
        << QByteArray("型号,卖点1,卖点2,卖点3,建议零售价,建议零售价\n") +
               "轻风 14,轻薄,长续航,快充,5999,5999\n"
        << QStringLiteral("“建议零售价”列有两个");
}

// Any of these faults must leave the reading with no catalog at all, not a part of one, along with
// the expected message.
void TestCatalog::badCatalogsAreRefusedWithTheirRows()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("import.csv"));
    QVERIFY(writeText(path, sheet));
    const CatalogReading reading = readCatalogFile(path);
    QVERIFY(!reading.catalog);
    const QString problems = reading.problems.join(QLatin1Char('\n'));
    QVERIFY2(problems.contains(said), qPrintable(problems));
}

void TestCatalog::aWorkbookGoesToAndFromASpreadsheetLibrary()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QTemporaryDir dir;
    Catalog shop = builtInCatalog();
    // The new first model carries an ampersand, angle brackets, quotes and a comma, characters
    // that need escaping in XML and CSV, so a fault in either writer shows up as a changed cell.
    shop.models.insert(
        shop.models.begin(),
        {QStringLiteral("A&B <新品> \"X1\""),
         {QStringLiteral("第一条，带逗号"), QStringLiteral("第二条 & 第三条"), QStringLiteral("  空格  ")}});
    // The reader trims the blanks around a cell, so the expected catalog holds the trimmed point.
    // That is what the import at the end must equal.
    shop.models[0].points[2] = QStringLiteral("空格"); // as a cell is read: blanks around go
    const QString exported = dir.filePath(QStringLiteral("型号库.xlsx"));
    QCOMPARE(exportCatalog(exported, shop), int(imaging::SaveOk));

    // openpyxl reads every cell as written, and writes a workbook of its own from them, which is
    // imported as the same catalog.
    const QString rewritten = dir.filePath(QStringLiteral("rewritten.xlsx"));
    QProcess python;
    // Python reads every cell with openpyxl, rebuilds the rows in a fresh workbook and prints them
    // as JSON. That checks the export as another library sees it, then checks the import of a
    // workbook this program did not write.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, sys, openpyxl\n"
                                 "sheet = openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "rows = [[cell.value for cell in row] for row in sheet.iter_rows()]\n"
                                 "book = openpyxl.Workbook()\n"
                                 "for row in rows: book.active.append(row)\n"
                                 "book.save(sys.argv[2])\n"
                                 "print(json.dumps(rows, ensure_ascii=False))\n"),
                  exported, rewritten});
    QVERIFY(python.waitForFinished(30000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // One JSON row for the header plus one for each model. The header and the first, escaped model
    // are then compared cell by cell.
    QCOMPARE(rows.size(), qsizetype(shop.models.size() + 1));
    QCOMPARE(rows[0].toArray().toVariantList(),
             (QVariantList{QStringLiteral("型号"), QStringLiteral("卖点1"), QStringLiteral("卖点2"),
                           QStringLiteral("卖点3")}));
    QCOMPARE(rows[1].toArray().toVariantList(),
             (QVariantList{shop.models[0].name, shop.models[0].points[0], shop.models[0].points[1],
                           shop.models[0].points[2]}));
    const CatalogReading imported = readCatalogFile(rewritten);
    QVERIFY2(imported.catalog, qPrintable(imported.problems.join(QLatin1Char('\n'))));
    QCOMPARE(*imported.catalog, shop);
}

// The optional 建议零售价 column: written only where a model has a price, read back to the fen, and
// through a workbook a spreadsheet library wrote; a catalog without it is read and written as before.
void TestCatalog::suggestedPricesGoToAndFromASpreadsheetLibrary()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("old.csv"));
    QVERIFY(writeText(old, "型号,卖点1,卖点2,卖点3\n轻风 14,轻薄,长续航,快充\n"));
    const CatalogReading oldReading = readCatalogFile(old);
    QVERIFY2(oldReading.catalog, qPrintable(oldReading.problems.join(QLatin1Char('\n'))));
    // With no price column, a model's suggested price is empty. Writing it again gives the old
    // layout: a UTF-8 byte order mark, four columns and CRLF line ends.
    QCOMPARE(oldReading.catalog->models.front().suggestedFen, std::nullopt);
    QCOMPARE(catalogCsv(*oldReading.catalog),
             QByteArray("\xEF\xBB\xBF型号,卖点1,卖点2,卖点3\r\n轻风 14,轻薄,长续航,快充\r\n"));

    Catalog shop;
    // Prices are held in fen. 599900 is written as "5999", with no decimals for a whole yuan, and
    // 529950 as "5299.50", always two places. A model with no price leaves the fifth cell empty,
    // but the column is still written because another model has a price.
    shop.models.push_back({QStringLiteral("轻风 14"),
                           {QStringLiteral("轻薄"), QStringLiteral("长续航"), QStringLiteral("快充")},
                           599900});
    shop.models.push_back({QStringLiteral("锐行 X5"),
                           {QStringLiteral("商务"), QStringLiteral("耐用"), QStringLiteral("安全")},
                           529950});
    shop.models.push_back({QStringLiteral("星河 16"),
                           {QStringLiteral("大屏"), QStringLiteral("独显"), QStringLiteral("散热")}});
    QVERIFY(catalogProblems(shop).isEmpty());
    QCOMPARE(catalogCsv(shop), QByteArray("\xEF\xBB\xBF型号,卖点1,卖点2,卖点3,建议零售价\r\n"
                                          "轻风 14,轻薄,长续航,快充,5999\r\n"
                                          "锐行 X5,商务,耐用,安全,5299.50\r\n"
                                          "星河 16,大屏,独显,散热,\r\n"));
    const QString csv = dir.filePath(QStringLiteral("型号库.csv"));
    QCOMPARE(exportCatalog(csv, shop), int(imaging::SaveOk));
    const CatalogReading fromCsv = readCatalogFile(csv);
    QVERIFY2(fromCsv.catalog, qPrintable(fromCsv.problems.join(QLatin1Char('\n'))));
    QCOMPARE(*fromCsv.catalog, shop);

    // openpyxl reads the workbook and writes its own, the prices as numbers, which read the same.
    const QString exported = dir.filePath(QStringLiteral("型号库.xlsx"));
    QCOMPARE(exportCatalog(exported, shop), int(imaging::SaveOk));
    const QString rewritten = dir.filePath(QStringLiteral("rewritten.xlsx"));
    QProcess python;
    // For every row but the header, the fifth cell (index 4), when not empty, is stored as a
    // float, the way a spreadsheet would store a typed price. 5299.5 must still read back as
    // 529950 fen.
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import json, sys, openpyxl\n"
                        "sheet = openpyxl.load_workbook(sys.argv[1]).active\n"
                        "rows = [[cell.value for cell in row] for row in sheet.iter_rows()]\n"
                        "book = openpyxl.Workbook()\n"
                        "for row in rows:\n"
                        "    book.active.append([float(v) if i == 4 and v else v for i, v in enumerate(row)]"
                        " if row[0] != '型号' else row)\n"
                        "book.save(sys.argv[2])\n"
                        "print(json.dumps(rows, ensure_ascii=False))\n"),
         exported, rewritten});
    QVERIFY(python.waitForFinished(30000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    QCOMPARE(rows.size(), qsizetype(4));
    QCOMPARE(rows[0].toArray().last().toString(), QStringLiteral("建议零售价"));
    const CatalogReading fromWorkbook = readCatalogFile(rewritten);
    QVERIFY2(fromWorkbook.catalog, qPrintable(fromWorkbook.problems.join(QLatin1Char('\n'))));
    QCOMPARE(*fromWorkbook.catalog, shop);
}

void TestCatalog::aDamagedCatalogOnDiskFallsBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("型号库.csv"));
    // A missing file is not a fault: the built-in catalog serves and there is no problem to
    // report. A damaged file also falls back to the built-in one, but it says so and names the
    // row.
    const LoadedCatalog none = loadCatalog(path);
    QVERIFY(!none.own);
    QVERIFY(none.problem.isEmpty());
    QCOMPARE(none.catalog, builtInCatalog());

    QVERIFY(writeText(path, "型号,卖点1,卖点2,卖点3\n轻风 14,轻薄,长续航\n"));
    const LoadedCatalog damaged = loadCatalog(path);
    QVERIFY(!damaged.own);
    QCOMPARE(damaged.catalog, builtInCatalog());
    QVERIFY2(damaged.problem.contains(QStringLiteral("改用内置型号库")) &&
                 damaged.problem.contains(QStringLiteral("第 2 行")),
             qPrintable(damaged.problem));
}

void TestCatalog::aFailedSaveKeepsTheOldCatalog()
{
    QTemporaryDir dir;
    // A 64 KiB file system, so that a large save runs out of space partway through.
    testing::SmallFilesystem disk(dir.filePath(QStringLiteral("disk")), 64 * 1024);
    if (!disk.isMounted()) {
        QSKIP("mounting a small file system needs root");
    }
    const QString path = disk.path() + QStringLiteral("/型号库.csv");
    const Catalog old{
        {{QStringLiteral("旧型号"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}}};
    QCOMPARE(saveCatalog(path, old), int(imaging::SaveOk));
    // A catalog larger than the disk: the save fails part way and the old one stays whole.
    Catalog large;
    for (int at = 0; at < 2000; ++at) {
        const QString point = QString(QChar(u'点')).repeated(50);
        large.models.push_back({QStringLiteral("型号 %1").arg(at), {point, point, point}});
    }
    QCOMPARE(saveCatalog(path, large), int(imaging::SaveDiskFull));
    const CatalogReading kept = readCatalogFile(path);
    QVERIFY(kept.catalog);
    QCOMPARE(*kept.catalog, old);
    // One that cannot stand is not written at all.
    QCOMPARE(saveCatalog(path, Catalog{{{QStringLiteral("坏"), {}}}}), int(imaging::SaveInvalidParameter));
    QCOMPARE(*readCatalogFile(path).catalog, old);
}

void TestCatalog::theCommandLineImportsExportsAndResets()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QTemporaryDir dir;
    const QString shop = dir.filePath(QStringLiteral("shop.csv"));
    QVERIFY(writeText(shop, "型号,卖点1,卖点2,卖点3\n新品 X1,a,b,c\n"));
    const QString bad = dir.filePath(QStringLiteral("bad.csv"));
    QVERIFY(writeText(bad, "型号,卖点1,卖点2,卖点3\n新品 X2,a,b,\n"));

    // Exit status 0 means done, 1 means the import was refused along with the row's fault, and 2
    // (below) means a clash of options, --import together with --reset. A refused import leaves
    // the catalog imported before it in place.
    QCOMPARE(catalogCommand(dir, {QStringLiteral("--import"), shop}).status, 0);
    const Run refused = catalogCommand(dir, {QStringLiteral("--import"), bad});
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.errors.contains(QStringLiteral("第 2 行：卖点3 是空的")), qPrintable(refused.errors));
    // The shop's catalog stands, and goes out as it came in.
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    QCOMPARE(catalogCommand(dir, {QStringLiteral("--export"), out}).status, 0);
    QCOMPARE(readCatalogFile(out).catalog->models.front().name, QStringLiteral("新品 X1"));

    // Damaged on disk: said, and the built-in one serves.
    QVERIFY(writeText(dir.filePath(QStringLiteral("data/murello-wallpaper/型号库.csv")), "型号\n"));
    const Run damaged = catalogCommand(dir, {});
    QVERIFY2(damaged.errors.contains(QStringLiteral("改用内置型号库")), qPrintable(damaged.errors));
    QVERIFY2(damaged.output.contains(QStringLiteral("正在用内置型号库：55 个型号")),
             qPrintable(damaged.output));

    // --reset removes the kept file, so the built-in catalog serves again.
    QCOMPARE(catalogCommand(dir, {QStringLiteral("--reset")}).status, 0);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("data/murello-wallpaper/型号库.csv"))));
    QCOMPARE(catalogCommand(dir, {QStringLiteral("--import"), shop, QStringLiteral("--reset")}).status, 2);
}

void TestCatalog::anImportPastWhatTheReaderReadsBackIsRefusedWhole()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // A small workbook that names a model with thousands of characters, as many as a cell holds:
    // written, its catalog would be one the reader refuses, and the shop's catalog would be gone.
    QTemporaryDir dir;
    const QString shop = dir.filePath(QStringLiteral("shop.csv"));
    QVERIFY(writeText(shop, "型号,卖点1,卖点2,卖点3\n新品 X1,a,b,c\n"));
    QCOMPARE(catalogCommand(dir, {QStringLiteral("--import"), shop}).status, 0);
    const QByteArray kept = contentOf(keptCatalog(dir));

    const QString huge = dir.filePath(QStringLiteral("huge.xlsx"));
    // The workbook stays under 64 KiB even with a 30000-character cell, so a size check on the
    // file alone would let it through. The refusal has to come from checking each name's length
    // before anything is written.
    const std::optional<QByteArray> workbook = platform::xlsxWorkbook(
        {{QStringLiteral("型号"), QStringLiteral("卖点1"), QStringLiteral("卖点2"), QStringLiteral("卖点3")},
         {QStringLiteral("新品 X2"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
         {QString(QChar(u'长')).repeated(30000), QStringLiteral("a"), QStringLiteral("b"),
          QStringLiteral("c")}},
        QStringLiteral("型号库"));
    QVERIFY(workbook && workbook->size() < 64 * 1024);
    QVERIFY(writeText(huge, *workbook));
    const Run refused = catalogCommand(dir, {QStringLiteral("--import"), huge});
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.errors.contains(QStringLiteral("第 3 行：型号有 30000 个字，超过 64 个字的上限")),
             qPrintable(refused.errors));
    // The refusal leaves the kept catalog byte for byte as it was, and the command still reports
    // the shop's one model.
    QCOMPARE(contentOf(keptCatalog(dir)), kept);
    QVERIFY2(catalogCommand(dir, {}).output.contains(QStringLiteral("正在用门店的型号库：1 个型号")),
             "the shop's catalog stands");
}

void TestCatalog::aCatalogIsHeldToTheFileTheReaderTakes()
{
    // Names and points at their lengths, in characters of four bytes each: the file passes the
    // reader's size limit at some row, and that row is said.
    const QString point = QString::fromUcs4(std::u32string(kMaxPointLength, U'😀').data(), kMaxPointLength);
    Catalog large;
    for (int at = 0; at < 80000; ++at) {
        const QString number = QString::number(at);
        // Each name is padded so that padding plus its decimal number comes to exactly
        // kMaxNameLength characters. The number keeps every name distinct, so no duplicate-name
        // problem is reported alongside the size one.
        const QString name = QString::fromUcs4(std::u32string(kMaxNameLength - number.size(), U'😀').data(),
                                               kMaxNameLength - number.size()) +
                             number;
        large.models.push_back({name, {point, point, point}});
    }
    const QStringList problems = catalogProblems(large);
    // Only one problem is expected: the first row that pushes the file past the limit, not every
    // row after it.
    QCOMPARE(problems.size(), qsizetype(1));
    static const QRegularExpression said(
        QStringLiteral("^第 (\\d+) 行：型号库写到这一行就超过 64 MB，保存后读不回来$"));
    const QRegularExpressionMatch match = said.match(problems.constFirst());
    QVERIFY2(match.hasMatch(), qPrintable(problems.constFirst()));
    // The row named is the first that does not fit in the file as it is written: the file up to
    // the line before it (the first model on line 2) is within the limit, with its line past it.
    const int row = match.captured(1).toInt();
    const QByteArray file = catalogCsv(large);
    qsizetype lineEnd = -2;
    for (int line = 0; line < row - 1; ++line) {
        lineEnd = file.indexOf("\r\n", lineEnd + 2);
        QVERIFY(lineEnd > 0);
    }
    const qsizetype nextEnd = file.indexOf("\r\n", lineEnd + 2);
    // lineEnd + 2 is the file's size through the end of the line before the named row, which must
    // fit. nextEnd + 2 is its size through the named row, which must not.
    QVERIFY(lineEnd + 2 <= platform::kMaxSheetFileBytes);
    QVERIFY(nextEnd + 2 > platform::kMaxSheetFileBytes);
}

void TestCatalog::anExportReplacesAFileOnlyWhenAsked_data()
{
    // there is empty (nothing at the path), "file", "fifo" or "device". status is the command's
    // exit code and said is text expected in its output or errors.
    QTest::addColumn<QString>("there"); // what is at the export's path before
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    const QString exists = QStringLiteral("已经存在，没有替换");
    const QString ask = QStringLiteral("已有的文件没有替换；要替换请加 --overwrite。");
    QTest::newRow("nothing") << QString() << false << 0 << QStringLiteral("已写出 55 个型号");
    // An existing regular file is kept unless --overwrite is given, and the message tells how to
    // replace it. A FIFO or a character device is refused even with --overwrite.
    QTest::newRow("the shop's price sheet")
        << QStringLiteral("file") << false << 1 << exists + QLatin1Char('\n') + ask;
    QTest::newRow("the price sheet, --overwrite")
        << QStringLiteral("file") << true << 0 << QStringLiteral("已写出");
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << false << 1 << exists;
    QTest::newRow("a FIFO, --overwrite") << QStringLiteral("fifo") << true << 1
                                         << QStringLiteral("是一个命名管道（FIFO），不是普通文件，没有写入");
    QTest::newRow("a device, --overwrite")
        << QStringLiteral("device") << true << 1 << QStringLiteral("是一个字符设备，不是普通文件，没有写入");
}

void TestCatalog::anExportReplacesAFileOnlyWhenAsked()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QString, there);
    QFETCH(bool, overwrite);
    QFETCH(int, status);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("价目表.xlsx"));
    // The path in the file system's encoding, for the POSIX calls that make the FIFO and the
    // device.
    const QByteArray native = QFile::encodeName(path);
    if (there == QLatin1String("file")) {
        QVERIFY(writeText(path, "the shop's prices"));
    } else if (there == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    } else if (there == QLatin1String("device") &&
               ::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        // As /dev/null is, in a folder where a fault costs nothing.
        QSKIP("making a device needs root");
    }
    // Taken before the run, so that a refused export can be shown to have left the node's type
    // unchanged: a FIFO or device is not turned into a regular file.
    const mode_t before = modeOf(path);
    QStringList arguments{QStringLiteral("--export"), path};
    if (overwrite) {
        arguments << QStringLiteral("--overwrite");
    }
    const Run run = catalogCommand(dir, arguments);
    QCOMPARE(run.status, status);
    QVERIFY2((run.output + run.errors).contains(said), qPrintable(run.output + run.errors));
    // A successful export must hold the built-in catalog, since no shop catalog was imported under
    // this dir. A refusal keeps both the mode and, for a regular file, the old bytes.
    if (status == 0) {
        QCOMPARE(readCatalogFile(path).catalog, std::optional<Catalog>(builtInCatalog()));
    } else {
        QCOMPARE(modeOf(path), before);
        if (there == QLatin1String("file")) {
            QCOMPARE(contentOf(path), QByteArray("the shop's prices"));
        }
    }
}

void TestCatalog::aCatalogLinkedToASharedOneUpdatesTheShare()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // The shop keeps one catalog in a shared folder; each machine's catalog is a link to it.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data/murello-wallpaper")) &&
            QDir(dir.path()).mkpath(QStringLiteral("share")));
    const QString share = dir.filePath(QStringLiteral("share/型号库.csv"));
    QCOMPARE(saveCatalog(share, Catalog{{{QStringLiteral("旧型号"),
                                          {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}}}),
             int(imaging::SaveOk));
    // The kept catalog is a symbolic link into the share. The import must write through it, so
    // afterwards the link is still a link and the share holds the two new models.
    QVERIFY(QFile::link(share, keptCatalog(dir)));
    const QString shop = dir.filePath(QStringLiteral("shop.csv"));
    QVERIFY(writeText(shop, "型号,卖点1,卖点2,卖点3\n新品 X1,a,b,c\n新品 X2,d,e,f\n"));
    const Run imported = catalogCommand(dir, {QStringLiteral("--import"), shop});
    QCOMPARE(imported.status, 0);
    QVERIFY2(imported.output.contains(QStringLiteral("已导入 2 个型号")), qPrintable(imported.output));
    QVERIFY(S_ISLNK(modeOf(keptCatalog(dir))));
    QCOMPARE(readCatalogFile(share).catalog->models.size(), std::size_t(2));
    // An export onto a link to a file writes that file, with --overwrite, and keeps the link.
    const QString sheet = dir.filePath(QStringLiteral("share/导出.csv"));
    QVERIFY(writeText(sheet, "old"));
    const QString link = dir.filePath(QStringLiteral("导出.csv"));
    QVERIFY(QFile::link(sheet, link));
    // An export onto a link to an existing file counts as replacing a file: it is refused without
    // --overwrite, and with it the target is written while the link stays.
    QCOMPARE(catalogCommand(dir, {QStringLiteral("--export"), link}).status, 1);
    QCOMPARE(contentOf(sheet), QByteArray("old"));
    QCOMPARE(catalogCommand(dir, {QStringLiteral("--export"), link, QStringLiteral("--overwrite")}).status,
             0);
    QVERIFY(S_ISLNK(modeOf(link)));
    QCOMPARE(readCatalogFile(sheet).catalog->models.size(), std::size_t(2));
}

void TestCatalog::killedWhileSavingItLeavesACatalogWhole()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // The old catalog, then imports of a large one killed at random points: the catalog on disk is
    // always one of the two, whole.
    QTemporaryDir dir;
    const Catalog old{
        {{QStringLiteral("旧型号"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}}};
    Catalog large;
    for (int at = 0; at < 5000; ++at) {
        const QString point = QString(QChar(u'点')).repeated(50);
        large.models.push_back({QStringLiteral("型号 %1").arg(at), {point, point, point}});
    }
    const QString path = dir.filePath(QStringLiteral("data/murello-wallpaper/型号库.csv"));
    const QString largeFile = dir.filePath(QStringLiteral("large.csv"));
    QCOMPARE(exportCatalog(largeFile, large), int(imaging::SaveOk));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    const auto start = [&](QProcess& process) {
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("WALLPAPER_BINARY"),
                      {QStringLiteral("catalog"), QStringLiteral("--import"), largeFile});
    };
    QElapsedTimer clock;
    // A first, uninterrupted import sets both the time a full import takes and the folder the kept
    // catalog lives in.
    clock.start();
    {
        QProcess whole;
        start(whole);
        QVERIFY(whole.waitForFinished(60000) && whole.exitCode() == 0);
    }
    const qint64 took = clock.elapsed();
    for (int round = 0; round < 10; ++round) {
        // saveCatalog is called directly here, not through the command, so the folder is made sure
        // of before each write of the old catalog.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QCOMPARE(saveCatalog(path, old), int(imaging::SaveOk));
        QProcess import;
        start(import);
        QVERIFY(import.waitForStarted());
        // bounded gives a delay from 0 up to 1.2 times the full import's duration. For example,
        // 500 ms measured gives 0 to 600 ms, so some kills land before the write, some during it
        // and some after it has finished.
        const int delay = int(QRandomGenerator::global()->bounded(took * 6 / 5 + 1));
        QTest::qWait(delay);
        import.kill();
        import.waitForFinished();
        const CatalogReading left = readCatalogFile(path);
        // Whatever the moment of the kill, the file must read as a complete catalog, either the
        // old one or the large one, never a mixture or a cut-off file.
        QVERIFY2(left.catalog && (*left.catalog == old || *left.catalog == large),
                 qPrintable(QStringLiteral("killed after %1 of %2 ms: %3")
                                .arg(delay)
                                .arg(took)
                                .arg(left.problems.join(QLatin1Char('\n')))));
    }
}

void TestCatalog::aBatchRowsOwnPointsOverrideOnlyThatRow()
{
    // Both rows name model "1". Only the first fills the 卖点2 column, and the second leaves it
    // empty.
    const platform::Sheet sheet = platform::sheetFromRows({
        {QStringLiteral("类别"), QStringLiteral("型号"), QStringLiteral("推荐价格"), QStringLiteral("卖点2")},
        {QStringLiteral("笔记本"), QStringLiteral("1"), QStringLiteral("4999"),
         QStringLiteral("店里自己的第二条")},
        {QStringLiteral("笔记本"), QStringLiteral("1"), QStringLiteral("4999"), QString()},
    });
    const batch::Plan plan = batch::planBatch(sheet, imaging::FileType::Png);
    QVERIFY2(plan.problems.isEmpty(), qPrintable(plan.problems.join(QLatin1Char('\n'))));
    QCOMPARE(plan.jobs.size(), 2);
    NotebookWallpaperInfo own = notebookRecord(plan.jobs[0].notebook);
    NotebookWallpaperInfo model = notebookRecord(plan.jobs[1].notebook);
    QVERIFY(lookUpNotebookModel(own));
    QVERIFY(lookUpNotebookModel(model));
    // The row's own point replaces only point 2 and only for that row. The second row, and the
    // other points of the first, keep the catalog's. The last check shows that "1" picked the
    // first built-in model.
    QCOMPARE(own.featureLine2, QStringLiteral("店里自己的第二条"));
    QCOMPARE(own.featureLine1, model.featureLine1);
    QCOMPARE(own.featureLine3, model.featureLine3);
    QCOMPARE(model.featureLine2, builtInCatalog().models[0].points[1]);
}

void TestCatalog::aBatchRowsPointIsHeldToTheLimit()
{
    // A point of 60 characters is over the 52 a catalog point may have. The row is refused with no
    // job made, and the message names the row and the column.
    const platform::Sheet sheet = platform::sheetFromRows({
        {QStringLiteral("类别"), QStringLiteral("型号"), QStringLiteral("推荐价格"), QStringLiteral("卖点3")},
        {QStringLiteral("笔记本"), QStringLiteral("1"), QStringLiteral("4999"),
         QString(QChar(u'长')).repeated(60)},
    });
    const batch::Plan plan = batch::planBatch(sheet, imaging::FileType::Png);
    QVERIFY(plan.jobs.isEmpty());
    QCOMPARE(plan.problems, QStringList{QStringLiteral("第 2 行，卖点3：有 60 个字，超过 52 个字的上限")});
}

// Generates main, which runs every private slot above in the order declared, each data-driven one
// once per row.
QTEST_MAIN(TestCatalog)
#include "tst_catalog.moc"
