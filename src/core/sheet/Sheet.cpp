/*
 * Turns a file or its bytes into a Sheet. readSheet reads the file under a byte limit. readBytes
 * sends zip packages to readXlsx, refuses the old compound format, and otherwise decodes text and
 * walks its rows under the row, column, cell and character limits. Rows from either reader go
 * through sheetFromNumberedRows, where the first row that is not blank becomes the header; text
 * sheets then get checkCellCounts. A bad_alloc below readSheet or readSheetData becomes the Memory
 * message, and headerKey and cellText normalise cells for comparison and for form fields.
 */
#include "core/sheet/Sheet.h"

#include "core/sheet/Csv.h"
#include "core/sheet/Xlsx.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <new>

namespace platform {
namespace {

// An empty list counts as blank, and so does a cell of only spaces.
bool isBlank(const QStringList& cells)
{
    for (const QString& cell : cells) {
        if (!cell.trimmed().isEmpty()) {
            return false;
        }
    }
    return true;
}

// Whether decoded bytes read as text: control characters other than line ends and tabs, and bytes
// that decode to nothing, are rare in text and common everywhere else.
bool looksLikeText(const QString& text)
{
    qsizetype odd = 0;
    for (const QChar c : text) {
        const bool control = c.category() == QChar::Other_Control && c != QLatin1Char('\n') &&
                             c != QLatin1Char('\r') && c != QLatin1Char('\t');
        odd += (control || c == QChar::ReplacementCharacter) ? 1 : 0;
    }
    // At most one odd character in a hundred: 1000 characters allow 10, and 11 refuse. Empty text
    // passes, since 0 <= 0.
    return odd * 100 <= text.size();
}

} // namespace

QString tooLarge(const QString& fileName, SheetLimit limit)
{
    // Every limit but RowsAndColumns returns inside the switch; RowsAndColumns, and any value
    // outside the enum, falls through to the rows-and-columns message below.
    switch (limit) {
    case SheetLimit::RowsAndColumns:
        break;
    case SheetLimit::Cells:
        // Counts are shown in units of ten thousand by integer division, so 4,000,000 cells reads
        // as 400.
        return QStringLiteral("“%1”太大：价目表最多读 %2 万个单元格")
            .arg(fileName)
            .arg(kMaxSheetCells / 10000);
    case SheetLimit::SharedStrings:
        return QStringLiteral("“%1”太大：工作簿的文字表最多读 %2 万条文字")
            .arg(fileName)
            .arg(kMaxSharedStrings / 10000);
    case SheetLimit::Text:
        return QStringLiteral("“%1”太大：价目表的文字最多读 %2 万个字")
            .arg(fileName)
            .arg(kMaxSheetTextChars / 10000);
    case SheetLimit::CellText:
        // A cell's limit is small enough to be shown as the count itself, not in ten thousands.
        return QStringLiteral("“%1”太大：一个单元格最多读 %2 个字").arg(fileName).arg(kMaxCellChars);
    case SheetLimit::Memory:
        return QStringLiteral("“%1”太大：读它的时候内存不够").arg(fileName);
    }
    return QStringLiteral("“%1”太大：价目表最多读 %2 行、%3 列")
        .arg(fileName)
        .arg(kMaxSheetRows)
        .arg(kMaxSheetColumns);
}

QString tooManyBytes(const QString& what, qint64 size, qint64 limit)
{
    const auto megabytes = [](qint64 bytes) {
        // One decimal below 10 MB and none from there on: 3,500,000 bytes shows as "3.3", and 64
        // << 20 shows as "64".
        return QLocale::c().toString(double(bytes) / double(1 << 20), 'f',
                                     bytes < (qint64(10) << 20) ? 1 : 0);
    };
    return QStringLiteral("%1太大（%2 MB）：最多读 %3 MB").arg(what, megabytes(size), megabytes(limit));
}

Sheet sheetFromNumberedRows(const QList<Sheet::Row>& rows)
{
    Sheet sheet;
    bool headerFound = false;
    for (const Sheet::Row& row : rows) {
        // A blank row with problems, such as a formula without a result, is kept, so it can still
        // be the header or be reported.
        if (isBlank(row.cells) && row.problems.isEmpty()) {
            continue;
        }
        if (!headerFound) {
            sheet.header = row.cells;
            // Only trailing empty names are dropped, so header.size() counts up to the last named
            // column; empty names between names stay.
            while (!sheet.header.isEmpty() && sheet.header.back().trimmed().isEmpty()) {
                sheet.header.removeLast();
            }
            for (QString& name : sheet.header) {
                name = name.trimmed();
            }
            // The header keeps its own number: after two blank lines it is row 3.
            sheet.headerRow = row.number;
            headerFound = true;
            continue;
        }
        sheet.rows << row;
    }
    return sheet;
}

void checkCellCounts(Sheet& sheet)
{
    if (!sheet.delimited) {
        return;
    }
    for (Sheet::Row& row : sheet.rows) {
        qsizetype filled = row.cells.size();
        // Only cells up to the last filled one count. With a 3-name header, "a,b,c,," gives 3 and
        // passes, while "a,1,234,c" gives 4 and gets a problem.
        while (filled > 0 && row.cells.at(filled - 1).trimmed().isEmpty()) {
            --filled;
        }
        // A row shorter than the header is how many programs write trailing empty cells.
        row.problem =
            filled > sheet.header.size()
                ? QStringLiteral("这一行有 %1 个单元格，标题行只有 %2 个（可能是价格里的千位逗号没有加引号）")
                      .arg(filled)
                      .arg(sheet.header.size())
                : QString();
    }
}

Sheet sheetFromRows(const QList<QStringList>& rows)
{
    QList<Sheet::Row> numbered;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Rows are numbered by position from 1, blank ones included, so the numbers still match
        // after blank rows are left out.
        numbered << Sheet::Row{int(i + 1), rows.at(i), {}, {}};
    }
    return sheetFromNumberedRows(numbered);
}

namespace {

SheetReading readSheetFile(const QString& path, const QString& sheetName, const RowProgress& progress)
{
    const QString fileName = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // exists() tells a missing file from one that cannot be opened; any failure to open an
        // existing file reads as no permission.
        return {std::nullopt, QStringLiteral("打不开“%1”：%2")
                                  .arg(fileName, file.exists() ? QStringLiteral("没有读取权限")
                                                               : QStringLiteral("文件不存在"))};
    }
    // Refused whole rather than cut: a cut file would lose its last rows without a word.
    if (file.size() > kMaxSheetFileBytes) {
        return {std::nullopt,
                tooManyBytes(QStringLiteral("“%1”").arg(fileName), file.size(), kMaxSheetFileBytes)};
    }
    // One byte past the limit is read, so a file that grew after the size check is still refused.
    const QByteArray bytes = file.read(kMaxSheetFileBytes + 1);
    if (bytes.size() > kMaxSheetFileBytes) {
        return {std::nullopt,
                tooManyBytes(QStringLiteral("“%1”").arg(fileName), bytes.size(), kMaxSheetFileBytes)};
    }
    return readSheetData(bytes, fileName, sheetName, progress);
}

SheetReading readText(const QByteArray& bytes, const QString& fileName, const RowProgress& progress);

SheetReading readBytes(const QByteArray& bytes, const QString& fileName, const QString& sheetName,
                       const RowProgress& progress)
{
    // The zip signature alone chooses the workbook reader, whatever the file's name.
    if (bytes.startsWith("PK\x03\x04")) {
        return readXlsx(bytes, sheetName, fileName, progress);
    }
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        // The compound file of Excel 97 to 2003 (and of WPS's .et): a format of its own.
        return {std::nullopt,
                QStringLiteral("“%1”是旧版的 Excel 工作簿（.xls），请在 Excel 或 WPS 里另存为 .xlsx 再读取")
                    .arg(fileName)};
    }
    // A file named .xlsx that is neither zip nor compound file is refused rather than read as
    // text.
    if (fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        return {std::nullopt, QStringLiteral("“%1”不是 Excel 工作簿").arg(fileName)};
    }
    return readText(bytes, fileName, progress);
}

SheetReading readText(const QByteArray& bytes, const QString& fileName, const RowProgress& progress)
{
    // Text has no zero bytes, except as the high half of UTF-16; pictures and programs do, and
    // they decode to control characters and undecodable bytes where text has none.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    const QString text = decodeSheetText(bytes);
    if ((!utf16 && bytes.contains('\0')) || !looksLikeText(text)) {
        return {std::nullopt, QStringLiteral("“%1”不是表格文件（CSV 或 Excel）").arg(fileName)};
    }
    // Blank lines are passed over as they are read: a file of them costs nothing.
    QList<Sheet::Row> rows;
    // number counts every row the walk hands on, blank ones too; a quoted cell with line breaks
    // makes one row, not several.
    int number = 0;
    std::optional<SheetLimit> past;
    bool stopped = false;
    qint64 cells = 0;
    qint64 characters = 0;
    const DelimitedEnd end = forEachDelimitedRow(
        text,
        [&](QStringList& row) {
            ++number;
            // Progress is asked every kRowsBetweenProgress rows with a total of 0, before the row
            // itself is checked.
            if (progress && number % kRowsBetweenProgress == 0 && !progress(number, 0)) {
                stopped = true;
                return false;
            }
            if (isBlank(row)) {
                return true;
            }
            // rows.size() counts kept rows only, so blank rows never reach the row limit.
            if (rows.size() >= kMaxSheetRows || row.size() > kMaxSheetColumns) {
                past = SheetLimit::RowsAndColumns;
                return false;
            }
            cells += row.size();
            for (const QString& cell : row) {
                characters += cell.size();
                if (cell.size() > kMaxCellChars) {
                    past = SheetLimit::CellText;
                    return false;
                }
            }
            if (cells > kMaxSheetCells || characters > kMaxSheetTextChars) {
                past = cells > kMaxSheetCells ? SheetLimit::Cells : SheetLimit::Text;
                return false;
            }
            rows << Sheet::Row{number, std::move(row), {}, {}};
            return true;
        },
        kMaxSheetColumns);
    if (stopped) {
        // Stopping gives neither a sheet nor a message.
        return {std::nullopt, {}, true};
    }
    // TooManyCells leaves past unset, so it reports as rows and columns.
    if (past || end == DelimitedEnd::TooManyCells) {
        return {std::nullopt, tooLarge(fileName, past.value_or(SheetLimit::RowsAndColumns))};
    }
    if (end == DelimitedEnd::OpenQuote) {
        return {
            std::nullopt,
            QStringLiteral(
                "“%1”第 %2 行的引号没有结束，后面的内容都会并进一个单元格：文件可能不完整，请检查后再读取")
                .arg(fileName)
                .arg(number + 1)};
    }
    Sheet sheet = sheetFromNumberedRows(rows);
    if (sheet.header.isEmpty()) {
        return {std::nullopt, QStringLiteral("“%1”是空的：没有标题行").arg(fileName)};
    }
    // Must be set before checkCellCounts, which does nothing for sheets that are not delimited.
    sheet.delimited = true;
    checkCellCounts(sheet);
    return {std::move(sheet), {}};
}

} // namespace

// What is read is bounded by the limits above; memory running out all the same (a small machine, a
// process limit) refuses the sheet rather than ending the program.
SheetReading readSheet(const QString& path, const QString& sheetName, const RowProgress& progress)
{
    try {
        return readSheetFile(path, sheetName, progress);
    } catch (const std::bad_alloc&) {
        return {std::nullopt, tooLarge(QFileInfo(path).fileName(), SheetLimit::Memory)};
    }
}

SheetReading readSheetData(const QByteArray& bytes, const QString& fileName, const QString& sheetName,
                           const RowProgress& progress)
{
    try {
        return readBytes(bytes, fileName, sheetName, progress);
    } catch (const std::bad_alloc&) {
        return {std::nullopt, tooLarge(fileName, SheetLimit::Memory)};
    }
}

QStringList sheetNames(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    try {
        // A file past the byte limit reads as no bytes, so it lists no sheet names.
        const QByteArray bytes =
            file.size() <= kMaxSheetFileBytes ? file.read(kMaxSheetFileBytes) : QByteArray();
        return bytes.startsWith("PK\x03\x04") ? xlsxSheetNames(bytes) : QStringList();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

QString headerKey(QString name)
{
    const auto chopColons = [](QString& text) {
        text = text.trimmed();
        while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A))) {
            text.chop(1);
            text = text.trimmed();
        }
    };
    chopColons(name);
    for (const auto& [open, close] : {std::pair{u'(', u')'}, std::pair{u'（', u'）'}}) {
        // at > 0 keeps a name that is only a bracket, so "(元)" stays whole. For example, "价格（元）："
        // loses its colon, then "（元）", and becomes "价格"; at most one bracket of each width is cut,
        // round ones first.
        if (const qsizetype at = name.lastIndexOf(QChar(open)); at > 0 && name.endsWith(QChar(close))) {
            name.truncate(at);
            chopColons(name);
        }
    }
    return name.toCaseFolded();
}

QString cellText(QString text)
{
    // "\r\n" is replaced first so that it becomes one blank, not two.
    return text.replace(QLatin1String("\r\n"), QLatin1String(" "))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .trimmed();
}

} // namespace platform
