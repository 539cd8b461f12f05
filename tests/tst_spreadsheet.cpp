// Reading a shop's price list: a workbook written by a real spreadsheet library, one with inline
// strings, CSV files in each encoding and separator Excel writes, and files that are not what they
// say (tests/fixtures/sheets, made by make_sheets.py there).
#include "core/sheet/Csv.h"
#include "core/sheet/Sheet.h"
#include "core/sheet/Xlsx.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

namespace {

const QString kFixtures = QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/sheets/");

const QStringList kHeader{QStringLiteral("类别"),   QStringLiteral("系列"), QStringLiteral("型号"),
                          QStringLiteral("处理器"), QStringLiteral("价格"), QStringLiteral("壁纸"),
                          QStringLiteral("文件名")};

} // namespace

class TestSpreadsheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameRowsWhateverTheFormat_data();
    void sameRowsWhateverTheFormat();
    void sheetByName();
    void inlineStringsAndNumbers();
    void quotedLineBreaks();
    void whatCannotBeReadIsSaid_data();
    void whatCannotBeReadIsSaid();
    void formulasAndDates();
    void emptyCellsAndLinesTakeNoRoom();
    void tooManyRowsAreRefused();
    void aTextIndexOutOfRangeRefusesItsRow();
};

void TestSpreadsheet::sameRowsWhateverTheFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("firstRow"); // as the spreadsheet program numbers it
    QTest::newRow("xlsx, a blank row first") << QStringLiteral("shop.xlsx") << 3;
    QTest::newRow("UTF-8") << QStringLiteral("utf8.csv") << 2;
    QTest::newRow("UTF-8 with a byte order mark, blank rows around") << QStringLiteral("utf8-bom.csv") << 4;
    QTest::newRow("UTF-16, tabs") << QStringLiteral("utf16-tabs.csv") << 2;
    QTest::newRow("GB18030") << QStringLiteral("gb18030.csv") << 2;
}

void TestSpreadsheet::sameRowsWhateverTheFormat()
{
    QFETCH(QString, file);
    QFETCH(int, firstRow);
    const SheetReading reading = readSheet(kFixtures + file);
    QVERIFY2(reading.sheet, qPrintable(reading.error));
    QCOMPARE(reading.sheet->header, kHeader);
    QCOMPARE(reading.sheet->rows.size(), 2);
    const Sheet::Row& first = reading.sheet->rows.front();
    QCOMPARE(first.number, firstRow);
    // A comma inside a cell, and a price as the cell shows it.
    QCOMPARE(first.cells.mid(0, 6),
             (QStringList{QStringLiteral("台式机"), QStringLiteral("天逸"), QStringLiteral("510S"),
                          QStringLiteral("酷睿 i5-13400, 六核"), QStringLiteral("4999"),
                          QStringLiteral("桌面主题一")}));
    const Sheet::Row& second = reading.sheet->rows.back();
    QCOMPARE(second.cells.at(3), QStringLiteral("锐龙 7 \"高性能\""));
    QCOMPARE(second.cells.at(4), QStringLiteral("5000"));
    QCOMPARE(second.cells.at(6), QStringLiteral("展示机 1"));
}

void TestSpreadsheet::sheetByName()
{
    const SheetReading notebooks =
        readSheet(kFixtures + QStringLiteral("shop.xlsx"), QStringLiteral("笔记本"));
    QVERIFY2(notebooks.sheet, qPrintable(notebooks.error));
    QCOMPARE(notebooks.sheet->header,
             (QStringList{QStringLiteral("型号"), QStringLiteral("产品名称"), QStringLiteral("推荐价格")}));
    QCOMPARE(notebooks.sheet->rows.front().cells,
             (QStringList{QStringLiteral("1"), QStringLiteral("Murello 轻风 14"), QStringLiteral("5299")}));
    const SheetReading missing = readSheet(kFixtures + QStringLiteral("shop.xlsx"), QStringLiteral("一体机"));
    QVERIFY(!missing.sheet);
    QVERIFY2(missing.error.contains(QStringLiteral("一体机")) &&
                 missing.error.contains(QStringLiteral("台式机、笔记本")),
             qPrintable(missing.error));
}

void TestSpreadsheet::inlineStringsAndNumbers()
{
    const SheetReading reading = readSheet(kFixtures + QStringLiteral("inline.xlsx"));
    QVERIFY2(reading.sheet, qPrintable(reading.error));
    QCOMPARE(reading.sheet->header, (QStringList{QStringLiteral("型号"), QString(), QStringLiteral("价格")}));
    QCOMPARE(reading.sheet->rows.front().number, 3);
    QCOMPARE(reading.sheet->rows.front().cells,
             (QStringList{QStringLiteral("X1"), QString(), QStringLiteral("123456.78901234")}));
}

void TestSpreadsheet::quotedLineBreaks()
{
    const SheetReading reading = readSheet(kFixtures + QStringLiteral("quoted-newline.csv"));
    QVERIFY2(reading.sheet, qPrintable(reading.error));
    QCOMPARE(reading.sheet->rows.size(), 1);
    QCOMPARE(reading.sheet->rows.front().cells.at(1), QStringLiteral("第一行\n第二行, 还有逗号"));
}

void TestSpreadsheet::whatCannotBeReadIsSaid_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << QStringLiteral("no-such-sheet.csv") << QStringLiteral("文件不存在");
    QTest::newRow("empty") << QStringLiteral("empty.csv") << QStringLiteral("没有标题行");
    QTest::newRow("a picture called .csv") << QStringLiteral("picture.csv") << QStringLiteral("不是表格文件");
    QTest::newRow("truncated workbook") << QStringLiteral("truncated.xlsx") << QStringLiteral("可能已损坏");
    QTest::newRow("a row number past any sheet")
        << QStringLiteral("row-number-overflow.xlsx") << QStringLiteral("的工作表在第 1 行之后已损坏");
    QTest::newRow("a row numbered again")
        << QStringLiteral("row-number-again.xlsx") << QStringLiteral("的工作表在第 2 行之后已损坏");
    // What is cut or damaged is said, where the rows would otherwise read as one cell or as empty.
    QTest::newRow("a quote that never ends")
        << QStringLiteral("open-quote.csv") << QStringLiteral("第 3 行的引号没有结束");
    QTest::newRow("a table of texts cut short")
        << QStringLiteral("strings-cut.xlsx") << QStringLiteral("文字表“xl/sharedStrings.xml”已损坏");
    QTest::newRow("entities past the reader's limit")
        << QStringLiteral("strings-entities.xlsx") << QStringLiteral("文字表“xl/sharedStrings.xml”已损坏");
    QTest::newRow("texts in the last column Excel has")
        << QStringLiteral("far-column.xlsx") << QStringLiteral("最多读 100000 行、1024 列");
}

void TestSpreadsheet::whatCannotBeReadIsSaid()
{
    QFETCH(QString, file);
    QFETCH(QString, said);
    const SheetReading reading = readSheet(kFixtures + file);
    QVERIFY(!reading.sheet);
    QVERIFY2(reading.error.contains(said) && reading.error.contains(file), qPrintable(reading.error));
}

// A formula's result as the file keeps it, never a guess where it keeps none; a date as a date.
void TestSpreadsheet::formulasAndDates()
{
    const auto row = [](const Sheet& sheet, int number) {
        const auto found = std::find_if(sheet.rows.begin(), sheet.rows.end(),
                                        [number](const Sheet::Row& r) { return r.number == number; });
        return found == sheet.rows.end() ? Sheet::Row() : *found;
    };
    // Written by a script: the formulas have no results.
    const SheetReading script = readSheet(kFixtures + QStringLiteral("price-list.xlsx"));
    QVERIFY(script.sheet);
    QCOMPARE(row(*script.sheet, 4).cells.value(6), QString());
    QVERIFY(
        row(*script.sheet, 4).problems.value(6).contains(QStringLiteral("公式“=G3+1000”没有保存计算结果")));
    QVERIFY(row(*script.sheet, 6).problems.value(7).contains(QStringLiteral("=H5+700")));
    QVERIFY(row(*script.sheet, 3).problems.isEmpty());
    // Saved by a spreadsheet program: their results, and the date as it shows it.
    const SheetReading saved = readSheet(kFixtures + QStringLiteral("price-list-calculated.xlsx"));
    QVERIFY(saved.sheet);
    QCOMPARE(row(*saved.sheet, 4).cells.value(6), QStringLiteral("5999"));
    QVERIFY(row(*saved.sheet, 4).problems.isEmpty());
    QCOMPARE(row(*saved.sheet, 6).cells.value(7), QStringLiteral("5999.5"));
    QCOMPARE(row(*saved.sheet, 8).cells.value(6), QStringLiteral("2025-06-18"));
    QCOMPARE(row(*saved.sheet, 9).cells.value(7), QStringLiteral("12999.99"));
    QCOMPARE(sheetNames(kFixtures + QStringLiteral("price-list.xlsx")),
             (QStringList{QStringLiteral("价目表"), QStringLiteral("说明")}));
}

void TestSpreadsheet::emptyCellsAndLinesTakeNoRoom()
{
    // Formatted empty cells out to column XFD are not kept as cells.
    const SheetReading styled = readSheet(kFixtures + QStringLiteral("styled-far-column.xlsx"));
    QVERIFY2(styled.sheet, qPrintable(styled.error));
    QCOMPARE(styled.sheet->rows.size(), 3);
    QCOMPARE(styled.sheet->rows[0].cells, (QStringList{QStringLiteral("台式机"), QStringLiteral("4999")}));
    // A million blank lines before the rows: passed over, and the rows keep their numbers.
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("blank.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("类别,价格\n") + QByteArray(1000000, '\n') + QByteArray("台式机,4999\n"));
    file.close();
    const SheetReading blank = readSheet(path);
    QVERIFY2(blank.sheet, qPrintable(blank.error));
    QCOMPARE(blank.sheet->rows.size(), 1);
    QCOMPARE(blank.sheet->rows[0].number, 1000002);
}

void TestSpreadsheet::tooManyRowsAreRefused()
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("long.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("类别,价格\n");
    for (int row = 1; row < kMaxSheetRows; ++row) {
        file.write("台式机,4999\n");
    }
    file.close();
    QVERIFY(readSheet(path).sheet); // the header and 99,999 rows
    QVERIFY(file.open(QIODevice::Append));
    file.write("台式机,4999\n");
    file.close();
    const SheetReading reading = readSheet(path);
    QVERIFY(!reading.sheet);
    QCOMPARE(reading.error, QStringLiteral("“long.csv”太大：价目表最多读 100000 行、1024 列"));

    // A row of separators is refused before its cells are held.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("类别,价格\n台式机" + QByteArray(10 << 20, ','));
    file.close();
    QCOMPARE(readSheet(path).error, QStringLiteral("“long.csv”太大：价目表最多读 100000 行、1024 列"));

    // A file past the size limit is refused whole, not cut to it.
    const QString big = directory.filePath(QStringLiteral("big.csv"));
    QFile bigFile(big);
    QVERIFY(bigFile.open(QIODevice::WriteOnly));
    bigFile.write("类别,价格\n");
    QVERIFY(bigFile.resize(kMaxSheetFileBytes + 1)); // sparse: costs no disk
    bigFile.close();
    QCOMPARE(readSheet(big).error, QStringLiteral("“big.csv”太大（64 MB）：最多读 64 MB"));
}

// A text index past the workbook's table of texts refuses its row, never draws it empty.
void TestSpreadsheet::aTextIndexOutOfRangeRefusesItsRow()
{
    const SheetReading reading = readSheet(kFixtures + QStringLiteral("strings-index.xlsx"));
    QVERIFY2(reading.sheet, qPrintable(reading.error));
    QCOMPARE(reading.sheet->rows.size(), 2);
    QCOMPARE(reading.sheet->rows[0].cells.value(0), QStringLiteral("台式机"));
    QVERIFY(reading.sheet->rows[0].problems.isEmpty());
    QCOMPARE(reading.sheet->rows[1].problems.value(0),
             QStringLiteral("文字编号“7”不在工作簿的文字表里，文件可能已损坏"));
}

QTEST_GUILESS_MAIN(TestSpreadsheet)
#include "tst_spreadsheet.moc"
