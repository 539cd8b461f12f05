#include "core/sheet/Xlsx.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace platform {

namespace {

// A number format code read as spreadsheet programs read it. Its sections are separated by ';' (for
// positive numbers, negative ones, zero, text); the first decides, as it is the one for a price.
// Quoted texts ("年"), characters shown as they are (\年; _) for a space as wide as ')'; *- to fill
// with '-') and brackets (a colour [Red], a condition [<0], a locale and currency [$¥-804]) are
// passed over; [h] [mm] [ss] are elapsed times. A date or time is what the letters y m d h s (and
// e, the year of an era) say, and aaa (a weekday), AM/PM, A/P and 上午/下午. "General" (and
// "G/通用格式", as Chinese Excel writes it), @ (text) and the E+ / e- of scientific notation are
// none of these.
NumberKind formatCodeKind(QStringView code)
{
    const auto at = [&](qsizetype index, QLatin1StringView word) {
        return code.mid(index).startsWith(word, Qt::CaseInsensitive);
    };
    for (qsizetype index = 0; index < code.size(); ++index) {
        const QChar c = code[index];
        if (c == QLatin1Char(';')) {
            break;
        }
        if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), index + 1);
            index = end < 0 ? code.size() : end;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++index;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), index);
            const QStringView inside = code.mid(index + 1, end < 0 ? -1 : end - index - 1);
            const bool elapsed = !inside.isEmpty() && QStringView(u"hHmMsS").contains(inside.front()) &&
                                 std::all_of(inside.begin(), inside.end(), [&](QChar letter) {
                                     return letter.toLower() == inside.front().toLower();
                                 });
            if (elapsed) {
                return NumberKind::Elapsed;
            }
            index = end < 0 ? code.size() : end;
        } else if (at(index, QLatin1StringView("General"))) {
            index += 6;
        } else if (at(index, QLatin1StringView("G/"))) {
            ++index; // the name that follows is in the language of the program
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && index + 1 < code.size() &&
                   (code[index + 1] == QLatin1Char('+') || code[index + 1] == QLatin1Char('-'))) {
            ++index;
        } else if (at(index, QLatin1StringView("AM/PM")) || at(index, QLatin1StringView("A/P")) ||
                   code.mid(index).startsWith(u"上午/下午") || at(index, QLatin1StringView("aaa"))) {
            return NumberKind::Date;
        } else if (QStringView(u"yYmMdDhHsSeE").contains(c)) {
            return NumberKind::Date;
        }
    }
    return NumberKind::Number;
}

} // namespace

NumberKind numberFormatKind(int id, const std::optional<QString>& code)
{
    if (code) {
        return formatCodeKind(*code);
    }
    if (id == 46) {
        return NumberKind::Elapsed; // [h]:mm:ss
    }
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || id == 45 || id == 47 || (id >= 50 && id <= 58)) {
        return NumberKind::Date;
    }
    return NumberKind::Number;
}

namespace {

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// A part of the package read as it is inflated: a large worksheet is never held whole. The XML
// reader holds a text between two tags whole, so a run of bytes without a tag longer than any cell
// can be is cut off here, before it is held (a part of one 250 MB text inflates from a few
// hundred kilobytes).
class ZipEntryDevice final : public QIODevice {
public:
    // Escaped, every character of the longest cell can take ten bytes ("&#x10FFFF;").
    static constexpr qint64 kMaxRunBytes = kMaxCellChars * 10 + 4096;

    ZipEntryDevice(zip_file_t* file, qint64 size)
        : m_file(file)
        , m_size(size)
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    qint64 size() const override { return m_size; } // as the package says
    bool runTooLong() const { return m_runTooLong; }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        if (m_runTooLong) {
            return -1;
        }
        const zip_int64_t read = zip_fread(m_file.get(), data, zip_uint64_t(size));
        for (zip_int64_t at = 0; at < read; ++at) {
            m_run = (data[at] == '<' || data[at] == '>') ? 0 : m_run + 1;
            if (m_run > kMaxRunBytes) {
                m_runTooLong = true;
                return -1;
            }
        }
        return read < 0 ? -1 : qint64(read);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<zip_file_t, ZipFileCloser> m_file;
    qint64 m_size;
    qint64 m_run = 0;
    bool m_runTooLong = false;
};

class Workbook {
public:
    explicit Workbook(const QByteArray& bytes)
        : m_bytes(bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* const source =
            zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
        if (source != nullptr) {
            m_archive.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
            if (!m_archive) {
                zip_source_free(source);
            }
        }
        zip_error_fini(&error);
    }

    bool isOpen() const { return m_archive != nullptr; }

    // A small part of the package, whole; nothing when it is missing or cannot be read whole.
    std::optional<QByteArray> part(const QString& name) const
    {
        QString ignored;
        const std::unique_ptr<ZipEntryDevice> device = stream(name, &ignored);
        if (!device) {
            return std::nullopt;
        }
        QByteArray content = device->readAll();
        if (content.size() != device->size()) {
            return std::nullopt;
        }
        return content;
    }

    // A part as it is inflated, for the parts that can be large; nothing when it is missing or
    // cannot be read, and then, unless it is missing, *fault says why.
    std::unique_ptr<ZipEntryDevice> stream(const QString& name, QString* fault) const
    {
        constexpr zip_uint64_t kLimit = zip_uint64_t(256) << 20;
        const QByteArray path = name.toUtf8();
        zip_stat_t status;
        zip_stat_init(&status);
        if (zip_stat(m_archive.get(), path.constData(), 0, &status) != 0) {
            return nullptr;
        }
        if (!(status.valid & ZIP_STAT_SIZE)) {
            *fault = QStringLiteral("“%1”已损坏").arg(name);
            return nullptr;
        }
        if (status.size > kLimit) {
            *fault = tooManyBytes(QStringLiteral("“%1”").arg(name), qint64(status.size), qint64(kLimit));
            return nullptr;
        }
        zip_file_t* const file = zip_fopen(m_archive.get(), path.constData(), 0);
        if (file == nullptr) {
            *fault = QStringLiteral("“%1”已损坏").arg(name);
            return nullptr;
        }
        return std::make_unique<ZipEntryDevice>(file, qint64(status.size));
    }

private:
    QByteArray m_bytes; // the archive reads from this
    std::unique_ptr<zip_t, ZipCloser> m_archive;
};

// The workbook's table of texts, or why not: damaged (a cut file, an entity past the reader's limit),
// whose cells would otherwise read as empty, or past the limits.
struct SharedStrings {
    std::optional<QStringList> strings;
    std::optional<SheetLimit> past;
};

SharedStrings sharedStrings(ZipEntryDevice* xml)
{
    QStringList strings;
    QXmlStreamReader reader(xml);
    QString current;
    bool inItem = false;
    qint64 characters = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("si")) {
            inItem = true;
            current.clear();
        } else if (reader.isStartElement() && inItem && reader.name() == QLatin1String("t")) {
            const QString piece = reader.readElementText();
            current += piece;
            characters += piece.size();
            if (current.size() > kMaxCellChars) {
                return {std::nullopt, SheetLimit::CellText};
            }
            if (characters > kMaxSheetTextChars) {
                return {std::nullopt, SheetLimit::Text};
            }
        } else if (reader.isStartElement() && reader.name() == QLatin1String("rPh")) {
            reader.skipCurrentElement(); // phonetic hints, not part of the text
        } else if (reader.isEndElement() && reader.name() == QLatin1String("si")) {
            if (strings.size() >= kMaxSharedStrings) {
                return {std::nullopt, SheetLimit::SharedStrings};
            }
            strings << current;
            inItem = false;
        }
    }
    if (xml->runTooLong()) {
        return {std::nullopt, SheetLimit::CellText};
    }
    if (reader.hasError()) {
        return {};
    }
    return {std::move(strings), std::nullopt};
}

// "B12": column 1 (from 0); -1 when it is no cell reference.
int columnOf(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        column = column * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
        if (column > 16384) {
            return -1;
        }
    }
    return i == 0 ? -1 : column - 1;
}

// A number as the cell shows it by default: the shortest decimal text that reads back the same.
QString numberText(const QString& stored)
{
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // Never with an exponent: "1e+06" would be read back as 1.
    return ok ? QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest) : stored;
}

// How the workbook shows its numbers: what each cell style shows, and where its day count starts.
struct NumberStyles {
    QList<NumberKind> kinds; // by the cell's style index
    bool from1904 = false;

    NumberKind kind(int style) const
    {
        return style >= 0 && style < kinds.size() ? kinds[style] : NumberKind::Number;
    }
};

NumberStyles numberStyles(const std::optional<QByteArray>& styles, const std::optional<QByteArray>& book)
{
    NumberStyles result;
    if (book) {
        QXmlStreamReader reader(*book);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement &&
                reader.name() == QLatin1String("workbookPr")) {
                const auto value = reader.attributes().value(QLatin1String("date1904"));
                result.from1904 = value == QLatin1String("1") || value == QLatin1String("true");
            }
        }
    }
    if (!styles) {
        return result;
    }
    QHash<int, QString> codes;
    QXmlStreamReader reader(*styles);
    bool inCellFormats = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == QLatin1String("cellXfs")) {
            inCellFormats = false;
        }
        if (!reader.isStartElement()) {
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == QLatin1String("numFmt")) {
            codes.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                         attributes.value(QLatin1String("formatCode")).toString());
        } else if (reader.name() == QLatin1String("cellXfs")) {
            inCellFormats = true;
        } else if (inCellFormats && reader.name() == QLatin1String("xf")) {
            const int id = attributes.value(QLatin1String("numFmtId")).toInt();
            const auto code = codes.constFind(id);
            result.kinds << numberFormatKind(id, code == codes.constEnd() ? std::nullopt
                                                                          : std::optional<QString>(*code));
        }
    }
    return result;
}

// A day count as the workbook counts it, as a date ("2026-12-31") with its time when it has one.
QString dateText(const QString& stored, bool from1904)
{
    bool ok = false;
    const double serial = stored.toDouble(&ok);
    if (!ok || serial < 0 || serial > 2958465) { // up to 9999-12-31
        return numberText(stored);
    }
    qint64 days = static_cast<qint64>(serial);
    qint64 minutes = qRound64((serial - static_cast<double>(days)) * 24 * 60);
    if (minutes == 24 * 60) {
        ++days;
        minutes = 0;
    }
    QDate date;
    if (from1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else if (days == 60) {
        // The 1900 system counts a 29 February 1900 that never was.
        return QStringLiteral("1900-02-29");
    } else {
        date = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days);
    }
    const QString time = QStringLiteral("%1:%2")
                             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    if (days == 0 && !from1904) {
        return time; // a time of day alone
    }
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    return minutes == 0 ? day : day + QLatin1Char(' ') + time;
}

// A duration in hours and minutes ("30:00"), as "[h]:mm" shows it.
QString elapsedText(const QString& stored)
{
    bool ok = false;
    const double days = stored.toDouble(&ok);
    if (!ok || days < 0 || days > 2958465) {
        return numberText(stored);
    }
    const qint64 minutes = qRound64(days * 24 * 60);
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// "B12": row 12 and column 1 (from 0); nothing when it is no cell reference.
struct CellReference {
    int row = 0;
    int column = 0;
};

std::optional<CellReference> cellReference(QStringView reference)
{
    const int column = columnOf(reference);
    qsizetype digits = 0;
    while (digits < reference.size() && reference[digits].isLetter()) {
        ++digits;
    }
    bool ok = false;
    const int row = reference.mid(digits).toInt(&ok);
    if (column < 0 || !ok || row < 1) {
        return std::nullopt;
    }
    return CellReference{row, column};
}

// A range of merged cells, "A2:A5": the value of its first cell is the value of each.
struct Merge {
    CellReference first;
    CellReference last;
};

// The rows of a worksheet, or why not: damaged (after the row it names), or past the limits.
struct WorksheetRows {
    std::optional<QList<Sheet::Row>> rows;
    std::optional<SheetLimit> past;
    int damagedAfter = 0; // the last row read whole before the damage
    bool stopped = false;
};

// Each cell of the merged ranges takes its first cell's value, in the rows that hold something of
// their own: a merge over rows that are otherwise blank adds no rows. Every cell a range covers
// counts against the sheet's limit of cells, whether it was filled or not, so that ranges over each
// other cost no more than the cells there are.
std::optional<SheetLimit> fillMerges(QList<Sheet::Row>& rows, const QList<Merge>& merges, qint64 cells,
                                     qint64 characters)
{
    const auto byNumber = [](const Sheet::Row& row, int number) {
        return row.number < number;
    };
    for (const Merge& merge : merges) {
        const auto source = std::lower_bound(rows.begin(), rows.end(), merge.first.row, byNumber);
        if (source == rows.end() || source->number != merge.first.row) {
            continue;
        }
        const QString value = source->cells.value(merge.first.column);
        const QString problem = source->problems.value(merge.first.column);
        if (value.isEmpty() && problem.isEmpty()) {
            continue;
        }
        const int lastColumn = std::min(merge.last.column, kMaxSheetColumns - 1);
        for (auto row = source; row != rows.end() && row->number <= merge.last.row; ++row) {
            for (int column = merge.first.column; column <= lastColumn; ++column) {
                const qsizetype added = std::max<qsizetype>(0, column + 1 - row->cells.size());
                cells += std::max<qsizetype>(1, added);
                characters += value.size();
                if (cells > kMaxSheetCells || characters > kMaxSheetTextChars) {
                    return cells > kMaxSheetCells ? SheetLimit::Cells : SheetLimit::Text;
                }
                while (row->cells.size() <= column) {
                    row->cells << QString();
                }
                if (row->cells[column].isEmpty() && !row->problems.contains(column)) {
                    row->cells[column] = value;
                    if (!problem.isEmpty()) {
                        row->problems.insert(column, problem);
                    }
                }
            }
        }
    }
    return std::nullopt;
}

WorksheetRows worksheetRows(ZipEntryDevice* xml, const QStringList& strings, const NumberStyles& styles,
                            const RowProgress& progress)
{
    constexpr int kLastExcelRow = 1048576;
    QList<Sheet::Row> rows;
    QList<Merge> merges;
    QXmlStreamReader reader(xml);
    Sheet::Row row;
    int nextRow = 1;
    int nextColumn = 0;    // of a cell that does not say its own
    qint64 cells = 0;      // held by the rows, the empty ones before a filled one too
    qint64 characters = 0; // of all the cells
    const auto keep = [&](Sheet::Row& kept) -> std::optional<SheetLimit> {
        if (rows.size() >= kMaxSheetRows) {
            return SheetLimit::RowsAndColumns;
        }
        cells += kept.cells.size();
        if (cells > kMaxSheetCells) {
            return SheetLimit::Cells;
        }
        rows << std::move(kept);
        return std::nullopt;
    };
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) {
            continue;
        }
        if (reader.name() == QLatin1String("row")) {
            if (!row.cells.isEmpty() || !row.problems.isEmpty()) {
                if (const auto past = keep(row)) {
                    return {std::nullopt, past};
                }
                if (progress && rows.size() % kRowsBetweenProgress == 0 && !progress(int(rows.size()), 0)) {
                    return {std::nullopt, std::nullopt, 0, true};
                }
            }
            const int lastRow = nextRow - 1;
            row = {};
            const int number = reader.attributes().value(QLatin1String("r")).toInt();
            row.number = number > 0 ? number : nextRow;
            // No spreadsheet program numbers a row past its last, or a row again: messages would
            // name the wrong row.
            if (row.number > kLastExcelRow || row.number < nextRow) {
                return {std::nullopt, std::nullopt, lastRow};
            }
            nextRow = row.number + 1;
            nextColumn = 0;
        } else if (reader.name() == QLatin1String("mergeCell")) {
            const QStringView range = reader.attributes().value(QLatin1String("ref"));
            const qsizetype colon = range.indexOf(QLatin1Char(':'));
            const auto first = cellReference(range.left(colon));
            const auto last = colon < 0 ? std::nullopt : cellReference(range.mid(colon + 1));
            if (first && last && first->row <= last->row && first->column <= last->column) {
                if (merges.size() >= kMaxSheetCells) {
                    return {std::nullopt, SheetLimit::Cells};
                }
                merges << Merge{*first, *last};
            }
        } else if (reader.name() == QLatin1String("c")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString type = attributes.value(QLatin1String("t")).toString();
            const QStringView styleIndex = attributes.value(QLatin1String("s"));
            const int style = styleIndex.isEmpty() ? -1 : styleIndex.toInt();
            int column = columnOf(attributes.value(QLatin1String("r")));
            if (column < 0) {
                column = nextColumn;
            }
            nextColumn = column + 1;
            QString value;
            bool hasValue = false;
            std::optional<QString> formula;
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("v")) {
                    value = reader.readElementText();
                    hasValue = true;
                } else if (reader.name() == QLatin1String("f")) {
                    formula = reader.readElementText();
                } else if (reader.name() == QLatin1String("is")) {
                    while (reader.readNextStartElement()) {
                        if (reader.name() == QLatin1String("t")) {
                            value += reader.readElementText();
                        } else if (reader.name() == QLatin1String("r")) {
                            while (reader.readNextStartElement()) {
                                if (reader.name() == QLatin1String("t")) {
                                    value += reader.readElementText();
                                } else {
                                    reader.skipCurrentElement();
                                }
                            }
                        } else {
                            reader.skipCurrentElement();
                        }
                    }
                    hasValue = true;
                } else {
                    reader.skipCurrentElement();
                }
            }
            // A formula's result is what the sheet shows; a file written by a program that does
            // not calculate holds none, and an empty text or a 0 would be a guess.
            QString problem;
            // An empty number is no result either: what scripts write in its place.
            const bool textResult = type == QLatin1String("str") || type == QLatin1String("inlineStr");
            if (formula && (!hasValue || (value.isEmpty() && !textResult))) {
                problem =
                    formula->isEmpty()
                        ? QStringLiteral("公式没有保存计算结果，请用 Excel 或 WPS 打开这个文件并保存一次")
                        : QStringLiteral(
                              "公式“=%1”没有保存计算结果，请用 Excel 或 WPS 打开这个文件并保存一次")
                              .arg(*formula);
            } else if (type == QLatin1String("e")) {
                problem = QStringLiteral("单元格的结果是错误“%1”").arg(value);
            }
            if (!problem.isEmpty()) {
                value.clear();
            } else if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.toInt(&ok);
                if (ok && index >= 0 && index < strings.size()) {
                    value = strings.at(index);
                } else {
                    // Read as empty, the row would be drawn without its text.
                    problem = QStringLiteral("文字编号“%1”不在工作簿的文字表里，文件可能已损坏").arg(value);
                    value.clear();
                }
            } else if (type.isEmpty() || type == QLatin1String("n")) {
                switch (styles.kind(style)) {
                case NumberKind::Number:
                    value = numberText(value);
                    break;
                case NumberKind::Date:
                    value = dateText(value, styles.from1904);
                    break;
                case NumberKind::Elapsed:
                    value = elapsedText(value);
                    break;
                }
            } else if (type == QLatin1String("b")) {
                value = value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            }
            // Empty cells (formatted, or blank) take no room; a text past the columns a price list
            // can have refuses the sheet.
            if (value.isEmpty() && problem.isEmpty()) {
                continue;
            }
            if (column >= kMaxSheetColumns) {
                return {std::nullopt, SheetLimit::RowsAndColumns};
            }
            characters += value.size();
            if (value.size() > kMaxCellChars || characters > kMaxSheetTextChars) {
                return {std::nullopt, value.size() > kMaxCellChars ? SheetLimit::CellText : SheetLimit::Text};
            }
            while (row.cells.size() <= column) {
                row.cells << QString();
            }
            row.cells[column] = value;
            if (!problem.isEmpty()) {
                row.problems.insert(column, problem);
            }
        }
    }
    if (xml->runTooLong()) {
        return {std::nullopt, SheetLimit::CellText};
    }
    if (reader.hasError()) {
        return {std::nullopt, std::nullopt, row.number - 1};
    }
    if (!row.cells.isEmpty() || !row.problems.isEmpty()) {
        if (const auto past = keep(row)) {
            return {std::nullopt, past};
        }
    }
    if (const auto past = fillMerges(rows, merges, cells, characters)) {
        return {std::nullopt, past};
    }
    return {std::move(rows), std::nullopt, 0};
}

// The worksheet part of the sheet named name, or of the first sheet; empty when there is none.
QString worksheetPart(const Workbook& workbook, const QString& name, QString* error)
{
    const auto book = workbook.part(QStringLiteral("xl/workbook.xml"));
    const auto relations = workbook.part(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!book || !relations) {
        *error = QStringLiteral("不是 Excel 工作簿");
        return {};
    }
    QHash<QString, QString> targets;
    QXmlStreamReader links(*relations);
    while (!links.atEnd()) {
        if (links.readNext() == QXmlStreamReader::StartElement &&
            links.name() == QLatin1String("Relationship")) {
            targets.insert(links.attributes().value(QLatin1String("Id")).toString(),
                           links.attributes().value(QLatin1String("Target")).toString());
        }
    }
    QXmlStreamReader sheets(*book);
    QStringList names;
    while (!sheets.atEnd()) {
        if (sheets.readNext() != QXmlStreamReader::StartElement || sheets.name() != QLatin1String("sheet")) {
            continue;
        }
        const QString sheetName = sheets.attributes().value(QLatin1String("name")).toString();
        names << sheetName;
        if (!name.isEmpty() && sheetName != name) {
            continue;
        }
        QString id;
        for (const QXmlStreamAttribute& attribute : sheets.attributes()) {
            if (attribute.name() == QLatin1String("id")) { // r:id, whatever the prefix
                id = attribute.value().toString();
            }
        }
        QString target = targets.value(id);
        if (target.startsWith(QLatin1Char('/'))) {
            return target.mid(1);
        }
        return target.isEmpty() ? QString() : QStringLiteral("xl/") + target;
    }
    *error = name.isEmpty() ? QStringLiteral("工作簿里没有工作表")
                            : QStringLiteral("工作簿里没有名为“%1”的工作表（有：%2）")
                                  .arg(name, names.join(QStringLiteral("、")));
    return {};
}

} // namespace

SheetReading readXlsx(const QByteArray& bytes, const QString& sheetName, const QString& fileName,
                      const RowProgress& progress)
{
    const Workbook workbook(bytes);
    if (!workbook.isOpen()) {
        return {std::nullopt, QStringLiteral("“%1”不是完整的 Excel 工作簿，可能已损坏").arg(fileName)};
    }
    QString error;
    const QString part = worksheetPart(workbook, sheetName, &error);
    if (part.isEmpty()) {
        return {std::nullopt, QStringLiteral("“%1”：%2")
                                  .arg(fileName, error.isEmpty() ? QStringLiteral("找不到工作表") : error)};
    }
    const auto damaged = [&](const QString& why) {
        return SheetReading{std::nullopt, QStringLiteral("“%1”读不出来：%2").arg(fileName, why)};
    };
    QString fault;
    const std::unique_ptr<ZipEntryDevice> stringsPart =
        workbook.stream(QStringLiteral("xl/sharedStrings.xml"), &fault);
    if (!fault.isEmpty()) {
        return damaged(fault);
    }
    const SharedStrings strings =
        stringsPart ? sharedStrings(stringsPart.get()) : SharedStrings{QStringList(), {}};
    if (strings.past) {
        return {std::nullopt, tooLarge(fileName, *strings.past)};
    }
    if (!strings.strings) {
        return damaged(QStringLiteral("文字表“xl/sharedStrings.xml”已损坏"));
    }
    const std::unique_ptr<ZipEntryDevice> worksheet = workbook.stream(part, &fault);
    if (!worksheet) {
        return damaged(fault.isEmpty() ? QStringLiteral("缺少工作表“%1”").arg(part) : fault);
    }
    const NumberStyles styles = numberStyles(workbook.part(QStringLiteral("xl/styles.xml")),
                                             workbook.part(QStringLiteral("xl/workbook.xml")));
    const WorksheetRows read = worksheetRows(worksheet.get(), *strings.strings, styles, progress);
    if (read.stopped) {
        return {std::nullopt, {}, true};
    }
    if (read.past) {
        return {std::nullopt, tooLarge(fileName, *read.past)};
    }
    if (!read.rows) {
        return {std::nullopt,
                read.damagedAfter > 0
                    ? QStringLiteral("“%1”的工作表在第 %2 行之后已损坏").arg(fileName).arg(read.damagedAfter)
                    : QStringLiteral("“%1”的工作表读不出来，已损坏").arg(fileName)};
    }
    const QList<Sheet::Row>& rows = read.rows.value();
    Sheet sheet = sheetFromNumberedRows(rows);
    if (sheet.header.isEmpty()) {
        return {std::nullopt, QStringLiteral("“%1”是空的：没有标题行").arg(fileName)};
    }
    return {std::move(sheet), {}};
}

QStringList xlsxSheetNames(const QByteArray& bytes)
{
    const Workbook workbook(bytes);
    const auto book = workbook.isOpen() ? workbook.part(QStringLiteral("xl/workbook.xml")) : std::nullopt;
    QStringList names;
    if (!book) {
        return names;
    }
    QXmlStreamReader reader(*book);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("sheet")) {
            names << reader.attributes().value(QLatin1String("name")).toString();
        }
    }
    return names;
}

} // namespace platform
