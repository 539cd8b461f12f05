/*
 * Builds a minimal one-sheet workbook in memory. Each cell's text is escaped for XML and written
 * as an inline-string cell in a single worksheet part. That part, the fixed content-type and
 * relationship parts, and the workbook part holding the escaped sheet name are zipped by libzip
 * into a growable buffer source. The buffer is then read back as bytes. Any libzip failure yields
 * nothing, and the deleters free whatever was made so far.
 */
#include "core/sheet/XlsxWriter.h"

#include <zip.h>

#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Lets a unique_ptr free the buffer source on every early return.
struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
// zip_discard frees an archive without writing it, so a build that fails part way leaves nothing
// written.
struct ArchiveDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Text as XML character data: the five marked characters escaped, and what XML 1.0 cannot carry
// (control characters, lone surrogates' stand-ins) left out.
QString xmlText(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        // Tab, newline and carriage return are the only characters below 0x20 that XML 1.0 allows.
        if (code < 0x20 && code != u'\t' && code != u'\n' && code != u'\r') {
            continue;
        }
        if (code == 0xFFFE || code == 0xFFFF) {
            continue;
        }
        switch (code) {
        case u'&':
            escaped += QLatin1String("&amp;");
            break;
        case u'<':
            escaped += QLatin1String("&lt;");
            break;
        case u'>':
            escaped += QLatin1String("&gt;");
            break;
        // Needed because the same escaping also fills the double-quoted name attribute in the
        // workbook part.
        case u'"':
            escaped += QLatin1String("&quot;");
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

// The column's letters of a 0-based index: A, B, … Z, AA, …
QString columnName(qsizetype index)
{
    QString name;
    // Bijective base 26, with no zero digit. Index 27 gives left 28: (28-1)%26=1 is 'B', then left
    // becomes 27/26=1, and 0%26 is 'A', so the result is "AB".
    for (qsizetype left = index + 1; left > 0; left = (left - 1) / 26) {
        name.prepend(QChar(u'A' + char16_t((left - 1) % 26)));
    }
    return name;
}

// References are 1-based and spelled out on every row and cell; xml:space="preserve" keeps leading
// and trailing spaces. A row with no cells still gets an empty row element.
QByteArray sheetXml(const QList<QStringList>& rows)
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
    for (qsizetype row = 0; row < rows.size(); ++row) {
        xml += QStringLiteral("<row r=\"%1\">").arg(row + 1);
        for (qsizetype column = 0; column < rows[row].size(); ++column) {
            xml +=
                QStringLiteral("<c r=\"%1%2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%3</t></is></c>")
                    .arg(columnName(column))
                    .arg(row + 1)
                    .arg(xmlText(rows[row][column]));
        }
        xml += QStringLiteral("</row>");
    }
    xml += QStringLiteral("</sheetData></worksheet>");
    return xml.toUtf8();
}

} // namespace

std::optional<QByteArray> xlsxWorkbook(const QList<QStringList>& rows, const QString& sheetName)
{
    // The parts form a chain: _rels/.rels points to xl/workbook.xml, whose sheet rId1 resolves
    // through workbook.xml.rels to worksheets/sheet1.xml. Renaming a part means changing every
    // link to it, including the content-type overrides.
    const std::vector<std::pair<const char*, QByteArray>> parts{
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "</Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                         "<sheets><sheet name=\"%1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
              .arg(xmlText(sheetName)))
             .toUtf8()},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheetXml(rows)},
    };

    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer that grows as the archive writes into it.
    const std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!buffer) {
        return std::nullopt;
    }
    zip_source_keep(buffer.get()); // still needed once the archive has written into it
    std::unique_ptr<zip_t, ArchiveDiscard> archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, nullptr));
    if (!archive) {
        // The open failed, so the archive never took its reference. This drops the extra one from
        // zip_source_keep, and the unique_ptr drops the other.
        zip_source_free(buffer.get());
        return std::nullopt;
    }
    for (const auto& [name, bytes] : parts) {
        zip_source_t* const part =
            zip_source_buffer(archive.get(), bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (part == nullptr) {
            return std::nullopt;
        }
        if (zip_file_add(archive.get(), name, part, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(part);
            return std::nullopt;
        }
    }
    // Written into the buffer on closing; the parts' bytes are read then, so they live until here.
    if (zip_close(archive.get()) != 0) {
        return std::nullopt;
    }
    // zip_close already freed the archive, so discarding it as well would free it twice.
    archive.release(); // closed, and freed by the close
    // Opened again to read from its start what the close wrote.
    if (zip_source_open(buffer.get()) != 0) {
        return std::nullopt;
    }
    QByteArray workbook;
    char chunk[65536];
    zip_int64_t read = 0;
    // Ends on 0 at the end or on a negative result for an error; the check after closing tells the
    // two apart.
    while ((read = zip_source_read(buffer.get(), chunk, sizeof chunk)) > 0) {
        workbook.append(chunk, qsizetype(read));
    }
    zip_source_close(buffer.get());
    if (read < 0) {
        return std::nullopt;
    }
    return workbook;
}

} // namespace platform
