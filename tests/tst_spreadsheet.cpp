// Reading a shop's price list: a workbook written by a real spreadsheet library, one with inline
// strings, CSV files in each encoding and separator Excel writes, and files that are not what they
// say (tests/fixtures/sheets, made by make_sheets.py there); workbooks as LibreOffice Calc and
// Gnumeric save them (tests/fixtures/sheets/office, made by make.sh there); workbooks put together
// here that inflate past what a price list can be.
#include "TestSupport.h"
#include "core/batch/Plan.h"
#include "core/sheet/Csv.h"
#include "core/sheet/Sheet.h"
#include "core/sheet/Xlsx.h"
#include "core/sheet/XlsxWriter.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <map>

using namespace platform;

namespace {

const QString kFixtures = QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/sheets/");
const QString kOffice = kFixtures + QStringLiteral("office/");

const QByteArray kWorkbookXml =
    R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
    R"(<sheet name="价目表" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const QByteArray kWorkbookLinks =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";

// A workbook of one sheet: its rows (and what follows them, such as merged ranges) and, when given,
// its table of texts. Its parts are deflated, as a spreadsheet program writes them.
QByteArray workbook(const QByteArray& rows, const QByteArray& afterRows = {}, const QByteArray& strings = {})
{
    const QTemporaryDir directory;
    const QByteArray path = QFile::encodeName(directory.filePath(QStringLiteral("book.xlsx")));
    std::map<std::string, QByteArray> parts{
        {"xl/workbook.xml", kWorkbookXml},
        {"xl/_rels/workbook.xml.rels", kWorkbookLinks},
        {"xl/worksheets/sheet1.xml",
         "<worksheet><sheetData>" + rows + "</sheetData>" + afterRows + "</worksheet>"},
    };
    if (!strings.isEmpty()) {
        parts["xl/sharedStrings.xml"] = "<sst>" + strings + "</sst>";
    }
    int error = 0;
    zip_t* const archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return {};
    }
    for (const auto& [name, content] : parts) {
        zip_source_t* const source =
            zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, 0) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return {};
        }
    }
    if (zip_close(archive) != 0) {
        return {};
    }
    QFile file(directory.filePath(QStringLiteral("book.xlsx")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray repeated(const QByteArray& piece, qint64 times)
{
    QByteArray all;
    all.reserve(piece.size() * times);
    for (qint64 at = 0; at < times; ++at) {
        all += piece;
    }
    return all;
}

// The row numbered number, or an empty one.
Sheet::Row rowNumbered(const Sheet& sheet, int number)
{
    const auto found = std::find_if(sheet.rows.begin(), sheet.rows.end(),
                                    [number](const Sheet::Row& row) { return row.number == number; });
    return found == sheet.rows.end() ? Sheet::Row() : *found;
}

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
    void numberFormats_data();
    void numberFormats();
    void numbersAsOfficeProgramsSaveThem_data();
    void numbersAsOfficeProgramsSaveThem();
    void mergedCells_data();
    void mergedCells();
    void csvRowsPastTheHeader_data();
    void csvRowsPastTheHeader();
    void aSplitPriceIsNotDrawn();
    void whatInflatesIsBounded_data();
    void whatInflatesIsBounded();
    void runningOutOfMemoryIsARefusal();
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

void TestSpreadsheet::numberFormats_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code"); // none: a built-in format, by its number
    QTest::addColumn<NumberKind>("kind");
    const auto number = NumberKind::Number;
    const auto date = NumberKind::Date;
    const auto elapsed = NumberKind::Elapsed;
    // Numbers, however they are dressed.
    QTest::newRow("General, as LibreOffice writes its default") << 164 << "General" << number;
    QTest::newRow("General, as Chinese Excel names it") << 176 << "G/通用格式" << number;
    QTest::newRow("General in red, with a locale") << 165 << "[Red][DBNum1][$-804]General" << number;
    QTest::newRow("fixed") << 165 << "0.00" << number;
    QTest::newRow("currency with its locale") << 166 << "[$¥-804]#,##0.00" << number;
    QTest::newRow("currency, its negatives red") << 167 << R"("¥"#,##0.00_);[Red]\("¥"#,##0.00\))" << number;
    QTest::newRow("a condition first") << 168 << R"([<0]"负"0;0)" << number;
    QTest::newRow("percent") << 169 << "0%" << number;
    QTest::newRow("scientific") << 170 << "0.00E+00" << number;
    QTest::newRow("scientific, small e") << 171 << "##0.0e-0" << number;
    QTest::newRow("text") << 172 << "@" << number;
    QTest::newRow("quoted letters") << 173 << R"(0" days")" << number;
    QTest::newRow("escaped letters") << 174 << R"(0\d\a\y)" << number;
    QTest::newRow("spacing and fill") << 175 << "_-* #,##0_-;-* #,##0_-;_-* \"-\"_-;_-@_-" << number;
    QTest::newRow("a number first, a date after") << 176 << "0;yyyy-mm-dd" << number;
    QTest::newRow("built-in General") << 0 << QString() << number;
    QTest::newRow("built-in fixed") << 2 << QString() << number;
    QTest::newRow("built-in percent") << 9 << QString() << number;
    QTest::newRow("built-in text") << 49 << QString() << number;
    // Dates and times.
    QTest::newRow("ISO date") << 177 << "yyyy-mm-dd" << date;
    QTest::newRow("date and time, escaped") << 178 << R"(yyyy\-mm\-dd\ hh:mm)" << date;
    QTest::newRow("Chinese date, quoted") << 179 << R"(yyyy"年"m"月"d"日")" << date;
    QTest::newRow("Chinese date, escaped with a locale") << 180 << R"([$-804]yyyy\年m\月d\日)" << date;
    QTest::newRow("month and day with a weekday") << 181 << R"([$-804]m\月d"日 "dddd)" << date;
    QTest::newRow("Chinese weekday") << 182 << "aaaa" << date;
    QTest::newRow("short weekday") << 183 << "ddd" << date;
    QTest::newRow("system long date") << 184 << "[$-F800]dddd, mmmm dd, yyyy" << date;
    QTest::newRow("AM/PM") << 185 << "h:mm AM/PM" << date;
    QTest::newRow("上午/下午") << 186 << R"(上午/下午h"时"mm"分")" << date;
    QTest::newRow("minutes and seconds") << 187 << "mm:ss" << date;
    QTest::newRow("year of an era") << 188 << R"(e"年"m"月"d"日")" << date;
    QTest::newRow("a date first, a number after") << 189 << "yyyy-mm-dd;0" << date;
    QTest::newRow("built-in date") << 14 << QString() << date;
    QTest::newRow("built-in date and time") << 22 << QString() << date;
    QTest::newRow("built-in Chinese date") << 31 << QString() << date;
    QTest::newRow("built-in Chinese time") << 57 << QString() << date;
    // Durations.
    QTest::newRow("elapsed hours") << 190 << "[h]:mm" << elapsed;
    QTest::newRow("elapsed minutes") << 191 << "[mm]:ss" << elapsed;
    QTest::newRow("elapsed seconds") << 192 << "[SS]" << elapsed;
    QTest::newRow("built-in elapsed") << 46 << QString() << elapsed;
}

void TestSpreadsheet::numberFormats()
{
    QFETCH(int, id);
    QFETCH(QString, code);
    QFETCH(NumberKind, kind);
    QCOMPARE(numberFormatKind(id, code.isNull() ? std::nullopt : std::optional<QString>(code)), kind);
}

void TestSpreadsheet::numbersAsOfficeProgramsSaveThem_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("LibreOffice Calc") << QStringLiteral("formats-libreoffice.xlsx");
    QTest::newRow("Gnumeric") << QStringLiteral("formats-gnumeric.xlsx");
}

// Each cell as the program shows it, by the format named in the row: a price as its number
// whatever its dress, a date as a date.
void TestSpreadsheet::numbersAsOfficeProgramsSaveThem()
{
    QFETCH(QString, file);
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("常规"), QStringLiteral("5999")},
        {QStringLiteral("常规 0"), QStringLiteral("0")},
        {QStringLiteral("常规 一百万"), QStringLiteral("1000000")},
        {QStringLiteral("两位小数"), QStringLiteral("5299.5")},
        {QStringLiteral("人民币"), QStringLiteral("5999")},
        {QStringLiteral("负数红色"), QStringLiteral("4999")},
        {QStringLiteral("百分比"), QStringLiteral("0.15")},
        {QStringLiteral("科学记数"), QStringLiteral("1500000")},
        {QStringLiteral("文本"), QStringLiteral("0599")},
        {QStringLiteral("日期"), QStringLiteral("2026-12-31")},
        {QStringLiteral("日期时间"), QStringLiteral("2026-12-31 18:30")},
        {QStringLiteral("中文日期"), QStringLiteral("2026-06-18")},
        {QStringLiteral("星期"), QStringLiteral("2026-12-25")},
        {QStringLiteral("时间"), QStringLiteral("09:30")},
        {QStringLiteral("上午下午"), QStringLiteral("18:30")},
        {QStringLiteral("累计时间"), QStringLiteral("30:00")},
    };
    const SheetReading reading = readSheet(kOffice + file);
    QVERIFY2(reading.sheet, qPrintable(reading.error));
    QCOMPARE(reading.sheet->header, (QStringList{QStringLiteral("格式"), QStringLiteral("价格(元)")}));
    QCOMPARE(reading.sheet->rows.size(), expected.size());
    for (qsizetype at = 0; at < expected.size(); ++at) {
        const Sheet::Row& row = reading.sheet->rows.at(at);
        QCOMPARE(row.cells.value(0), expected[at].first);
        QCOMPARE(row.cells.value(1), expected[at].second);
        QVERIFY(row.problems.isEmpty());
    }
}

void TestSpreadsheet::mergedCells_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("LibreOffice Calc") << QStringLiteral("merged-libreoffice.xlsx");
    QTest::newRow("Gnumeric") << QStringLiteral("merged-gnumeric.xlsx");
}

// A merged range's value is each of its cells' value, as a person reads the sheet: a series merged
// down three rows, a price over two, a text over two columns. A merge over a row that holds
// nothing else adds no row.
void TestSpreadsheet::mergedCells()
{
    QFETCH(QString, file);
    const SheetReading reading = readSheet(kOffice + file);
    QVERIFY2(reading.sheet, qPrintable(reading.error));
    const Sheet& sheet = *reading.sheet;
    const QString series = QStringLiteral("Murello 家悦");
    QCOMPARE(rowNumbered(sheet, 2).cells,
             (QStringList{series, QStringLiteral("M2"), QStringLiteral("i5-13400"), QStringLiteral("4599")}));
    QCOMPARE(rowNumbered(sheet, 3).cells,
             (QStringList{series, QStringLiteral("M3"), QStringLiteral("i5-13500"), QStringLiteral("4599")}));
    QCOMPARE(rowNumbered(sheet, 4).cells,
             (QStringList{series, QStringLiteral("M5"), QStringLiteral("i7-13700"), QStringLiteral("6999")}));
    QCOMPARE(rowNumbered(sheet, 5).cells,
             (QStringList{QStringLiteral("天逸"), QStringLiteral("510S"), QStringLiteral("i5-12400 / 5299"),
                          QStringLiteral("i5-12400 / 5299")}));
    QCOMPARE(sheet.rows.size(), 5);
    QCOMPARE(sheet.rows.back().number, 6);
}

void TestSpreadsheet::csvRowsPastTheHeader_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("problem");
    const QString split =
        QStringLiteral("这一行有 5 个单元格，标题行只有 4 个（可能是价格里的千位逗号没有加引号）");
    QTest::newRow("a thousands separator without quotes") << QByteArray("台式机,天逸,i5,5,999") << split;
    QTest::newRow("the same, empty cells after it") << QByteArray("台式机,天逸,i5,5,999,,") << split;
    QTest::newRow("as many cells") << QByteArray("台式机,天逸,i5,5999") << QString();
    QTest::newRow("empty cells past the header") << QByteArray("台式机,天逸,i5,5999,,") << QString();
    QTest::newRow("fewer cells, as writers leave out empty ones") << QByteArray("台式机,天逸") << QString();
    QTest::newRow("a quoted thousands separator") << QByteArray("台式机,天逸,i5,\"5,999\"") << QString();
}

// A CSV row with a filled cell past the header's is a cell split by a separator, refused with both
// counts; in a workbook such a cell is where staff put it, and is kept.
void TestSpreadsheet::csvRowsPastTheHeader()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, problem);
    const SheetReading reading =
        readSheetData("类别,系列,处理器,价格,\n" + row + "\n", QStringLiteral("价目表.csv"));
    QVERIFY2(reading.sheet, qPrintable(reading.error));
    QCOMPARE(reading.sheet->rows.size(), 1);
    QCOMPARE(reading.sheet->rows.front().problem, problem);

    // Read again by another header, as a title row above it is passed over.
    Sheet titled =
        *readSheetData("Murello 价目表\n类别,系列,处理器,价格\n" + row + "\n", QStringLiteral("价目表.csv"))
             .sheet;
    QVERIFY(!titled.rows.front().problem.isEmpty());
    titled.header = titled.rows.takeFirst().cells;
    checkCellCounts(titled);
    QCOMPARE(titled.rows.front().problem, problem);

    QList<QStringList> cells;
    for (const QByteArray& line : {QByteArray("类别,系列,处理器,价格"), row}) {
        cells << QString::fromUtf8(line).split(QLatin1Char(','));
    }
    const SheetReading book =
        readSheetData(*xlsxWorkbook(cells, QStringLiteral("价目表")), QStringLiteral("价目表.xlsx"));
    QVERIFY2(book.sheet, qPrintable(book.error));
    QCOMPARE(book.sheet->rows.front().problem, QString());
}

// As a batch meets it: the row whose price was split is named with both counts and not drawn (with
// "5" as its price), under a title row the header is found below, and the other rows are made.
void TestSpreadsheet::aSplitPriceIsNotDrawn()
{
    const SheetReading reading =
        readSheetData("Murello 价目表\n类别,型号,处理器,价格\n台式机,510S,i5,5,999\n台式机,S7,i7,6999\n",
                      QStringLiteral("价目表.csv"));
    QVERIFY2(reading.sheet, qPrintable(reading.error));
    const batch::Plan plan = batch::planBatch(*reading.sheet, imaging::FileType::Png);
    QCOMPARE(plan.problems,
             QStringList{QStringLiteral(
                 "第 3 行：这一行有 5 个单元格，标题行只有 4 个（可能是价格里的千位逗号没有加引号）")});
    QCOMPARE(plan.jobs.size(), 1);
    QCOMPARE(plan.jobs[0].rowNumber, 4);
}

void TestSpreadsheet::whatInflatesIsBounded_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("said");
    const QString name = QStringLiteral("“表格.xlsx”太大：");
    const QByteArray longText(kMaxCellChars + 1, 'x');
    const QByteArray longestText(kMaxCellChars, 'x');
    const QByteArray farCell = "<row><c r=\"AMJ1\" t=\"inlineStr\"><is><t>x</t></is></c></row>";
    const qint64 farRows = kMaxSheetCells / kMaxSheetColumns + 1;
    QTest::newRow("texts past the table's limit")
        << workbook("<row><c t=\"s\"><v>0</v></c></row>", {}, repeated("<si/>", kMaxSharedStrings + 1))
        << name + QStringLiteral("工作簿的文字表最多读 200 万条文字");
    QTest::newRow("a text past a cell's limit")
        << workbook("<row><c t=\"s\"><v>0</v></c></row>", {}, "<si><t>" + longText + "</t></si>")
        << name + QStringLiteral("一个单元格最多读 32767 个字");
    QTest::newRow("a text in pieces past a cell's limit")
        << workbook("<row><c t=\"s\"><v>0</v></c></row>", {},
                    "<si>" + repeated("<r><t>" + QByteArray(1000, 'x') + "</t></r>", 33) + "</si>")
        << name + QStringLiteral("一个单元格最多读 32767 个字");
    QTest::newRow("a text far past a cell's limit, cut off unread")
        << workbook("<row><c t=\"s\"><v>0</v></c></row>", {},
                    "<si><t>" + QByteArray(8 << 20, 'x') + "</t></si>")
        << name + QStringLiteral("一个单元格最多读 32767 个字");
    QTest::newRow("an inline text past a cell's limit")
        << workbook("<row><c t=\"inlineStr\"><is><t>" + longText + "</t></is></c></row>")
        << name + QStringLiteral("一个单元格最多读 32767 个字");
    QTest::newRow("cells that each hold the longest text")
        << workbook(repeated("<row><c t=\"s\"><v>0</v></c></row>", kMaxSheetTextChars / kMaxCellChars + 1),
                    {}, "<si><t>" + longestText + "</t></si>")
        << name + QStringLiteral("价目表的文字最多读 6400 万个字");
    QTest::newRow("rows that each reach the last column")
        << workbook(repeated(farCell, farRows)) << name + QStringLiteral("价目表最多读 400 万个单元格");
    QTest::newRow("a merge over every cell")
        << workbook(repeated("<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>", farRows),
                    "<mergeCells><mergeCell ref=\"A1:XFD1048576\"/></mergeCells>")
        << name + QStringLiteral("价目表最多读 400 万个单元格");
    QTest::newRow("merges over each other")
        << workbook(repeated("<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>", 64),
                    "<mergeCells>" + repeated("<mergeCell ref=\"A1:AMJ64\"/>", farRows / 64 + 1) +
                        "</mergeCells>")
        << name + QStringLiteral("价目表最多读 400 万个单元格");
    QTest::newRow("CSV rows that each reach the last column")
        << repeated("x" + QByteArray(kMaxSheetColumns - 1, ',') + "\n", farRows)
        << QStringLiteral("“表格.xlsx”太大：价目表最多读 400 万个单元格");
    QTest::newRow("a CSV cell past a cell's limit") << "类别,价格\n台式机," + longText + "\n"
                                                    << name + QStringLiteral("一个单元格最多读 32767 个字");
}

// A small file that inflates past what a price list can hold is refused with the limit it passes,
// before it is held: a table of texts of millions of empty texts, a text of many megabytes.
void TestSpreadsheet::whatInflatesIsBounded()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, said);
    QVERIFY(!file.isEmpty());
    const SheetReading reading =
        readSheetData(file, file.startsWith("PK") ? QStringLiteral("表格.xlsx") : QStringLiteral("表格.csv"));
    QVERIFY(!reading.sheet);
    QCOMPARE(reading.error, file.startsWith("PK")
                                ? said
                                : QString(said).replace(QStringLiteral(".xlsx"), QStringLiteral(".csv")));
}

// A sheet within the limits on a machine (or under a process limit) without the memory for it: a
// refusal, in a process that goes on. Read in a fresh run of this test (whose heap holds nothing
// of the other tests) with its address space limited to a little more than it has.
void TestSpreadsheet::runningOutOfMemoryIsARefusal()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer's own reservations leave no address space to limit");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("the address sanitizer's own reservations leave no address space to limit");
#endif
#endif
    const QByteArray childVariable = "TST_SPREADSHEET_LIMITED_CHILD";
    if (qEnvironmentVariableIsSet(childVariable.constData())) {
        // An abort ends this run at once, for the parent to see, without the test's crash report.
        std::signal(SIGABRT, SIG_DFL);
        std::signal(SIGSEGV, SIG_DFL);
        // A thousand rows of a thousand cells: 24 MB of cells, from 2 MB of text.
        const QByteArray text = repeated("x" + repeated(",x", kMaxSheetColumns - 25) + "\n", 1000);
        QFile status(QStringLiteral("/proc/self/statm"));
        const qint64 pages =
            status.open(QIODevice::ReadOnly) ? status.readAll().split(' ').value(0).toLongLong() : 0;
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(8) << 20);
        const rlimit bounded{limit, limit};
        if (pages == 0 || setrlimit(RLIMIT_AS, &bounded) != 0) {
            _exit(2);
        }
        const SheetReading reading = readSheetData(text, QStringLiteral("价目表.csv"));
        _exit(reading.sheet                                                             ? 3
              : reading.error == QStringLiteral("“价目表.csv”太大：读它的时候内存不够") ? 0
                                                                                        : 4);
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("runningOutOfMemoryIsARefusal")});
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, "the reading ended the process");
    QCOMPARE(child.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestSpreadsheet)
#include "tst_spreadsheet.moc"
