/*
 * Turns a spreadsheet's saved text into rows of cells, and one row back into a CSV line.
 * decodeSheetText picks the encoding from a byte-order mark; without one it tries UTF-8 and falls
 * back to GB18030. forEachDelimitedRow guesses comma or tab from the first line and passes each
 * row to a callback that may stop the walk, and parseDelimitedText gathers the rows. csvLine
 * quotes a cell only when it holds a comma, quote or line break.
 */
#include "core/sheet/Csv.h"

#include <QStringDecoder>

#include <utility>

namespace platform {

QString decodeSheetText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringConverter::Utf16LE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringConverter::Utf16BE);
        return decoder(bytes.mid(2));
    }
    // Stateless, so the error flag reflects this whole buffer only.
    QStringDecoder utf8(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    // Not UTF-8: what Excel writes on a Chinese system.
    QStringDecoder chinese("GB18030");
    // If GB18030 is unavailable, the UTF-8 reading is returned despite its errors.
    return chinese.isValid() ? chinese(bytes) : text;
}

DelimitedEnd forEachDelimitedRow(const QString& text, const std::function<bool(QStringList& row)>& take,
                                 qsizetype maxCells)
{
    // The separator is the one the first line uses most, outside quotes.
    qsizetype commas = 0;
    qsizetype tabs = 0;
    bool quoted = false;
    // Quotes toggle, so a line break inside quotes does not end the first line. Counts that tie
    // pick the comma: "a,b\tc" is read with commas.
    for (const QChar character : text) {
        if (character == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && (character == QLatin1Char('\n') || character == QLatin1Char('\r'))) {
            break;
        } else if (!quoted) {
            commas += character == QLatin1Char(',');
            tabs += character == QLatin1Char('\t');
        }
    }
    const QChar separator = tabs > commas ? QLatin1Char('\t') : QLatin1Char(',');

    QStringList row;
    QString cell;
    quoted = false;
    bool cellStarted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text[i];
        if (quoted) {
            if (character == QLatin1Char('"')) {
                // A doubled quote inside quotes is a literal quote: "a""b" gives a"b.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    cell += character;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += character;
            }
            continue;
        }
        // A quote opens quoting only at a cell's start; in x"y it stays as text.
        if (character == QLatin1Char('"') && !cellStarted) {
            quoted = true;
            cellStarted = true;
        } else if (character == separator) {
            if (row.size() >= maxCells) {
                return DelimitedEnd::TooManyCells;
            }
            row << cell;
            cell.clear();
            cellStarted = false;
        } else if (character == QLatin1Char('\r') || character == QLatin1Char('\n')) {
            // CR LF ends one row, not two.
            if (character == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
                ++i;
            }
            row << cell;
            // take may move the row away; it is cleared after either way.
            if (!take(row)) {
                return DelimitedEnd::Stopped;
            }
            row.clear();
            cell.clear();
            cellStarted = false;
        } else {
            cell += character;
            cellStarted = true;
        }
    }
    // An unclosed quote ends the walk without delivering the last row.
    if (quoted) {
        return DelimitedEnd::OpenQuote;
    }
    // Text ending in a line break adds no empty last row.
    if (cellStarted || !row.isEmpty()) {
        row << cell;
        if (!take(row)) {
            return DelimitedEnd::Stopped;
        }
    }
    return DelimitedEnd::Whole;
}

QList<QStringList> parseDelimitedText(const QString& text)
{
    QList<QStringList> rows;
    forEachDelimitedRow(text, [&](QStringList& row) {
        rows << std::move(row);
        return true;
    });
    return rows;
}

QString csvLine(const QStringList& cells)
{
    QStringList quoted;
    for (QString cell : cells) {
        if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) ||
            cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
            // Inner quotes are doubled before wrapping, matching what forEachDelimitedRow reads
            // back.
            cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            cell = QLatin1Char('"') + cell + QLatin1Char('"');
        }
        quoted << cell;
    }
    return quoted.join(QLatin1Char(','));
}

} // namespace platform
