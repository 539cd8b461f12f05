#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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
    };
    QList<Row> rows; // without blank rows
};

// A sheet read, or why not, in a few Chinese words that name the file.
struct SheetReading {
    std::optional<Sheet> sheet;
    QString error;
};

// Reads an .xlsx workbook (its first sheet, or the one named sheetName) or a CSV text file: UTF-8
// with or without a byte order mark, UTF-16 with one, else GB18030 (the Chinese systems' default);
// cells separated by commas or tabs, quoted cells holding separators, quotes and line breaks.
// Blank rows are left out.
SheetReading readSheet(const QString& path, const QString& sheetName = {});

// The sheet of rows numbered from 1; of rows that keep their own numbers.
Sheet sheetFromRows(const QList<QStringList>& rows);
Sheet sheetFromNumberedRows(const QList<Sheet::Row>& rows);

} // namespace platform
