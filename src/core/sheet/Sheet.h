#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

// A sheet as rows of cells: the first row that is not blank is the header. Each row keeps the
// number the spreadsheet program shows for it, so that messages can name it.
struct Sheet {
    QStringList header;
    int headerRow = 0;
    struct Row {
        int number = 0;
        QStringList cells;
        // Cells whose value cannot be known, by column: a formula whose result the file does not
        // hold, or a formula's error. Their text in cells is empty.
        QHash<qsizetype, QString> problems;
        // Why the row as a whole cannot be read (more cells than the header in a text file);
        // empty when it can.
        QString problem;
    };
    QList<Row> rows; // without blank rows
    // Read from a text file, whose rows hold every cell written: a cell past the header's is a
    // separator inside a cell without quotes, never a column of its own.
    bool delimited = false;
};

// What a price list can hold; past these a sheet is refused with the limit rather than read into
// memory without end.
inline constexpr int kMaxSheetRows = 100000;
inline constexpr int kMaxSheetColumns = 1024;
// A file past this is not read at all: a price list of the rows above is a few megabytes.
inline constexpr qint64 kMaxSheetFileBytes = qint64(64) << 20;
// What a sheet read becomes in memory, whatever the file's size (a workbook's parts inflate a
// thousandfold): the cells its rows hold (the empty ones before a filled cell too), the texts of a
// workbook's table of texts, the characters of all its cells, and of one cell (Excel's own limit).
inline constexpr qint64 kMaxSheetCells = 4'000'000;
inline constexpr qint64 kMaxSharedStrings = 2'000'000;
inline constexpr qint64 kMaxSheetTextChars = 64'000'000;
inline constexpr qint64 kMaxCellChars = 32767;

// A sheet read, or why not, in a few Chinese words that name the file.
struct SheetReading {
    std::optional<Sheet> sheet;
    QString error;
    bool stopped = false; // the progress asked to stop
};

// Told now and then how many rows are done, of total (0 while it is not known yet); returns
// whether to go on.
using RowProgress = std::function<bool(int done, int total)>;
inline constexpr int kRowsBetweenProgress = 1000;

// Reads an .xlsx workbook (its first sheet, or the one named sheetName) or a CSV text file: UTF-8
// with or without a byte order mark, UTF-16 with one, else GB18030 (the Chinese systems' default);
// cells separated by commas or tabs, quoted cells holding separators, quotes and line breaks.
// Blank rows are left out.
SheetReading readSheet(const QString& path, const QString& sheetName = {}, const RowProgress& progress = {});
// The same of a file's bytes, read whole; fileName names it in the messages and tells an .xlsx.
SheetReading readSheetData(const QByteArray& bytes, const QString& fileName, const QString& sheetName = {},
                           const RowProgress& progress = {});

// Which of those limits a sheet is past.
enum class SheetLimit {
    RowsAndColumns,
    Cells,
    SharedStrings,
    Text,
    CellText,
    Memory, // the machine's: memory ran out while reading
};
// The message for a sheet past those limits.
QString tooLarge(const QString& fileName, SheetLimit limit = SheetLimit::RowsAndColumns);
// The message for a file, or a part of a workbook, past its size limit.
QString tooManyBytes(const QString& what, qint64 size, qint64 limit);

// The names of a workbook's sheets, in its order; empty for a text file or a file that cannot be
// read.
QStringList sheetNames(const QString& path);

// The sheet of rows numbered from 1; of rows that keep their own numbers.
Sheet sheetFromRows(const QList<QStringList>& rows);
Sheet sheetFromNumberedRows(const QList<Sheet::Row>& rows);

// Of a text file's sheet, each row's problem by its header: a row with a filled cell past the
// header's last is refused with both counts. Nothing for a workbook, whose cells past the header are
// where staff put them. Again after the header is taken from another row.
void checkCellCounts(Sheet& sheet);

// A header cell as staff may write it, as a key to compare: spaces around, a colon of either width
// after, a unit in brackets of either width ("价格(元)", "价格（元）"), letters of either case.
QString headerKey(QString name);
// A cell as a form field takes it: a line break is a blank, blanks around go.
QString cellText(QString text);

} // namespace platform
