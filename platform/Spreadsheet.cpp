/*
 * Turns a CSV/TSV text file or an .xlsx workbook into a Sheet: a trimmed header row plus numbered
 * data rows. readSheet sniffs the bytes and routes zip archives to readXlsx, which locates the
 * worksheet part through workbook.xml and its relationships, resolves shared strings and flattens
 * cells into rows. Other input goes through decodeSheetText and parseDelimitedText. Both paths end
 * in sheetFromNumbered, so blank-row skipping and header detection behave the same for every
 * format. csvLine writes lines that parseDelimitedText reads back with a comma separator.
 */
#include "platform/Spreadsheet.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace platform {
namespace {

bool isBlank(const QStringList& cells)
{
    for (const QString& cell : cells) {
        if (!cell.trimmed().isEmpty()) {
            return false;
        }
    }
    return true;
}

// The first row with any non-blank cell becomes the header, with trailing empty names dropped and
// names trimmed. Later blank rows are dropped too, but kept rows retain their original numbers.
// For example, blank rows 1–2, a header on 3 and data on 5 give headerRow 3 and one row numbered
// 5.
Sheet sheetFromNumbered(const QList<Sheet::Row>& rows)
{
    Sheet sheet;
    bool headerFound = false;
    for (const Sheet::Row& row : rows) {
        if (isBlank(row.cells)) {
            continue;
        }
        if (!headerFound) {
            sheet.header = row.cells;
            while (!sheet.header.isEmpty() && sheet.header.back().trimmed().isEmpty()) {
                sheet.header.removeLast();
            }
            for (QString& name : sheet.header) {
                name = name.trimmed();
            }
            sheet.headerRow = row.number;
            headerFound = true;
            continue;
        }
        sheet.rows << row;
    }
    return sheet;
}

// --- .xlsx: a zip of XML parts.

struct ZipCloser {
    // zip_discard closes without writing anything back to the in-memory source.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

class Workbook {
public:
    // The buffer source is created with freep 0, so it reads m_bytes in place. m_bytes is declared
    // before m_archive, so it is destroyed after the archive that reads it. On a successful open
    // the archive takes the source; only a failed open frees it here.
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

    // A part of the package; nothing when it is missing or cannot be read whole.
    std::optional<QByteArray> part(const QString& name) const
    {
        const QByteArray path = name.toUtf8();
        zip_stat_t status;
        zip_stat_init(&status);
        // Parts whose size is unknown or above 256 MiB uncompressed are refused before any
        // allocation.
        if (zip_stat(m_archive.get(), path.constData(), 0, &status) != 0 || !(status.valid & ZIP_STAT_SIZE) ||
            status.size > (zip_uint64_t(256) << 20)) {
            return std::nullopt;
        }
        zip_file_t* const file = zip_fopen(m_archive.get(), path.constData(), 0);
        if (file == nullptr) {
            return std::nullopt;
        }
        QByteArray content(qsizetype(status.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, content.data(), status.size);
        zip_fclose(file);
        // A short read counts as failure, so a truncated or corrupt entry never yields partial
        // XML.
        if (read < 0 || zip_uint64_t(read) != status.size) {
            return std::nullopt;
        }
        return content;
    }

private:
    QByteArray m_bytes; // the archive reads from this
    std::unique_ptr<zip_t, ZipCloser> m_archive;
};

// Text runs under one si are concatenated, so rich-text runs (r/t) come out as one plain string.
// The index in the list is the one cells of type s refer to.
QStringList sharedStrings(const QByteArray& xml)
{
    QStringList strings;
    QXmlStreamReader reader(xml);
    QString current;
    bool inItem = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("si")) {
            inItem = true;
            current.clear();
        } else if (reader.isStartElement() && inItem && reader.name() == QLatin1String("t")) {
            current += reader.readElementText();
        } else if (reader.isStartElement() && reader.name() == QLatin1String("rPh")) {
            // Skipped as a whole because its own t children would otherwise be appended to the
            // item's text.
            reader.skipCurrentElement(); // phonetic hints, not part of the text
        } else if (reader.isEndElement() && reader.name() == QLatin1String("si")) {
            strings << current;
            inItem = false;
        }
    }
    return strings;
}

// "B12": column 1 (from 0); -1 when it is no cell reference.
int columnOf(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        // Base-26 with A=1: "AA" gives 1*26+1 = 27, returned as 26. Lowercase letters count the
        // same. Anything past 16384 (column XFD) is rejected as not a reference.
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
    // Uses the C locale, so the decimal point never depends on the user's locale. "3.0" becomes
    // "3"; text that does not parse, including empty, comes back unchanged.
    return ok ? QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest) : stored;
}

std::optional<QList<Sheet::Row>> worksheetRows(const QByteArray& xml, const QStringList& strings)
{
    QList<Sheet::Row> rows;
    QXmlStreamReader reader(xml);
    Sheet::Row row;
    int nextRow = 1;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) {
            continue;
        }
        if (reader.name() == QLatin1String("row")) {
            // The previous row is flushed only once it holds something, so the default-constructed
            // row before the first row element is not emitted.
            if (!row.cells.isEmpty() || row.number > 0) {
                rows << row;
            }
            row = {};
            const int number = reader.attributes().value(QLatin1String("r")).toInt();
            // A missing or invalid r continues from the previous row. For example, r="3" followed
            // by a row without r gives 4.
            row.number = number > 0 ? number : nextRow;
            nextRow = row.number + 1;
        } else if (reader.name() == QLatin1String("c")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString type = attributes.value(QLatin1String("t")).toString();
            int column = columnOf(attributes.value(QLatin1String("r")));
            if (column < 0) {
                // Without a usable reference the cell goes right after the last cell seen in this
                // row.
                column = int(row.cells.size());
            }
            QString value;
            // Reads only the children of c, collecting v or the text of an inline string (plain t
            // or rich runs). Everything else, such as a formula f, is skipped, so the cached value
            // is what is kept.
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("v")) {
                    value = reader.readElementText();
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
                } else {
                    reader.skipCurrentElement();
                }
            }
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.toInt(&ok);
                // A bad or out-of-range shared-string index yields an empty cell rather than
                // failing the sheet.
                value = ok && index >= 0 && index < strings.size() ? strings.at(index) : QString();
            } else if (type.isEmpty() || type == QLatin1String("n")) {
                value = numberText(value);
            } else if (type == QLatin1String("b")) {
                // Other types (str, inlineStr, e) keep their text as stored.
                value = value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            }
            // Pads with empty cells so the value lands at its real column: a row holding only C1
            // yields "", "", value.
            while (row.cells.size() <= column) {
                row.cells << QString();
            }
            row.cells[column] = value;
        }
    }
    if (reader.hasError()) {
        // Malformed worksheet XML fails the whole read; readXlsx reports it as unreadable.
        return std::nullopt;
    }
    if (!row.cells.isEmpty() || row.number > 0) {
        rows << row;
    }
    return rows;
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
            // Matches the local name only, so the relationship id is found whatever namespace
            // prefix the file uses.
            if (attribute.name() == QLatin1String("id")) { // r:id, whatever the prefix
                id = attribute.value().toString();
            }
        }
        QString target = targets.value(id);
        // Targets are relative to xl/ unless they start with a slash, which makes them
        // package-absolute: "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and
        // "/xl/worksheets/sheet1.xml" loses the slash.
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

QString decodeSheetText(const QByteArray& bytes)
{
    // A byte-order mark decides the encoding outright and is stripped from the text.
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
    // Without a mark, strict UTF-8 is tried first. hasError marks invalid sequences, which
    // triggers the fallback.
    QStringDecoder utf8(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    // Not UTF-8: what Excel writes on a Chinese system.
    QStringDecoder chinese("GB18030");
    // If GB18030 is unavailable, the UTF-8 result with replacement characters is returned.
    return chinese.isValid() ? chinese(bytes) : text;
}

QList<QStringList> parseDelimitedText(const QString& text)
{
    // The separator is the one the first line uses most, outside quotes.
    qsizetype commas = 0;
    qsizetype tabs = 0;
    bool quoted = false;
    for (const QChar character : text) {
        if (character == QLatin1Char('"')) {
            // Counting stops at the first line break outside quotes. A tie, including a first line
            // with neither character, picks the comma.
            quoted = !quoted;
        } else if (!quoted && (character == QLatin1Char('\n') || character == QLatin1Char('\r'))) {
            break;
        } else if (!quoted) {
            commas += character == QLatin1Char(',');
            tabs += character == QLatin1Char('\t');
        }
    }
    const QChar separator = tabs > commas ? QLatin1Char('\t') : QLatin1Char(',');

    QList<QStringList> rows;
    QStringList row;
    QString cell;
    quoted = false;
    bool cellStarted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text[i];
        if (quoted) {
            if (character == QLatin1Char('"')) {
                // A doubled quote inside quotes is one literal quote; a single one ends quoting,
                // and the text after it joins the same cell.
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
        // A quote only opens quoting at the start of a cell. A quote in the middle of a cell is
        // kept as a literal character.
        if (character == QLatin1Char('"') && !cellStarted) {
            quoted = true;
            cellStarted = true;
        } else if (character == separator) {
            row << cell;
            cell.clear();
            cellStarted = false;
        } else if (character == QLatin1Char('\r') || character == QLatin1Char('\n')) {
            // CR LF counts as one line break; a lone CR or LF also ends the row.
            if (character == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
                ++i;
            }
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            cellStarted = false;
        } else {
            cell += character;
            cellStarted = true;
        }
    }
    // A final row is added only if it has content, so a trailing newline adds no empty row; "a,"
    // at the end still gives "a", "".
    if (cellStarted || !row.isEmpty()) {
        row << cell;
        rows << row;
    }
    return rows;
}

Sheet sheetFromRows(const QList<QStringList>& rows)
{
    QList<Sheet::Row> numbered;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Rows are numbered from 1 in input order, so numbers match the file's lines only when no
        // quoted cell spans a line break.
        numbered << Sheet::Row{int(i + 1), rows.at(i)};
    }
    return sheetFromNumbered(numbered);
}

// Part of a sheet is required but sharedStrings.xml is optional, since a workbook using only
// inline or numeric cells may not have one. A sheet whose rows are all blank is reported as having
// no header.
SheetReading readXlsx(const QByteArray& bytes, const QString& sheetName, const QString& fileName)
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
    const auto strings = workbook.part(QStringLiteral("xl/sharedStrings.xml"));
    const auto worksheet = workbook.part(part);
    const auto rows = worksheet ? worksheetRows(*worksheet, strings ? sharedStrings(*strings) : QStringList())
                                : std::nullopt;
    if (!rows) {
        return {std::nullopt, QStringLiteral("“%1”的工作表读不出来，可能已损坏").arg(fileName)};
    }
    Sheet sheet = sheetFromNumbered(*rows);
    if (sheet.header.isEmpty()) {
        return {std::nullopt, QStringLiteral("“%1”是空的：没有标题行").arg(fileName)};
    }
    return {std::move(sheet), {}};
}

SheetReading readSheet(const QString& path, const QString& sheetName)
{
    const QString fileName = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {std::nullopt, QStringLiteral("打不开“%1”：%2")
                                  .arg(fileName, file.exists() ? QStringLiteral("没有读取权限")
                                                               : QStringLiteral("文件不存在"))};
    }
    // At most 256 MiB is read; a larger file is parsed from that prefix only.
    const QByteArray bytes = file.read(qint64(256) << 20);
    // The zip local-file signature routes to the workbook reader whatever the file's extension.
    if (bytes.startsWith("PK\x03\x04")) {
        return readXlsx(bytes, sheetName, fileName);
    }
    // An .xlsx name without the zip signature is refused here rather than being misread as text.
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        return {std::nullopt, QStringLiteral("“%1”不是 Excel 工作簿").arg(fileName)};
    }
    // Text has no zero bytes, except as the high half of UTF-16; pictures and programs do.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16 && bytes.contains('\0')) {
        return {std::nullopt, QStringLiteral("“%1”不是表格文件（CSV 或 Excel）").arg(fileName)};
    }
    Sheet sheet = sheetFromRows(parseDelimitedText(decodeSheetText(bytes)));
    if (sheet.header.isEmpty()) {
        return {std::nullopt, QStringLiteral("“%1”是空的：没有标题行").arg(fileName)};
    }
    return {std::move(sheet), {}};
}

QString csvLine(const QStringList& cells)
{
    QStringList quoted;
    // Only cells containing a comma, quote, CR or LF are quoted, with inner quotes doubled: a"b
    // becomes "a""b".
    for (QString cell : cells) {
        if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) ||
            cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
            cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            cell = QLatin1Char('"') + cell + QLatin1Char('"');
        }
        quoted << cell;
    }
    return quoted.join(QLatin1Char(','));
}

} // namespace platform
