#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>

// CSV and tab-separated text, as Excel and WPS write it and as staff's own tools do.
namespace platform {

// UTF-8 with or without a byte order mark, UTF-16 with one, else GB18030.
QString decodeSheetText(const QByteArray& bytes);

// Rows of cells separated by commas or tabs, whichever the first line uses; quoted cells hold
// separators, quotes and line breaks.
QList<QStringList> parseDelimitedText(const QString& text);
// How a walk through the rows ended.
enum class DelimitedEnd {
    Whole,
    Stopped,      // take asked to stop
    OpenQuote,    // the text ends inside a quoted cell: that row is not handed on, since everything
                  // after its opening quote would be one cell
    TooManyCells, // a row has more than maxCells: it is not handed on
};

// The same row by row, in order, without holding them all: take is handed each row (its cells may
// be moved out) and returns whether to go on.
DelimitedEnd forEachDelimitedRow(const QString& text, const std::function<bool(QStringList& row)>& take,
                                 qsizetype maxCells = std::numeric_limits<qsizetype>::max());

// One CSV line without its line end: cells joined by commas, each quoted when it holds a comma, a
// quote or a line break.
QString csvLine(const QStringList& cells);

} // namespace platform
