// A workbook put together from parts of any content: the worksheet, its table of texts and its
// styles, in a package that is itself whole. What the parts say is read or refused, never a crash.
#include "FuzzSupport.h"
#include "core/sheet/Sheet.h"
#include "tools/WorkbookParts.h"

#include <zip.h>

#include <memory>

namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

bool add(zip_t* archive, const char* name, const std::string& content)
{
    // The archive copies what it is given when it is closed; the content lives until then.
    zip_source_t* const source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (source == nullptr) {
        return false;
    }
    if (zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

// The parts as an .xlsx file's bytes; empty when libzip cannot make it.
QByteArray package(const std::string& sheet, const std::string& strings, const std::string& styles)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* const target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (target == nullptr) {
        return {};
    }
    zip_source_keep(target);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(target, &zip_source_free);
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(target, ZIP_TRUNCATE, &error));
    if (!archive) {
        return {};
    }
    const std::string book = samples::kWorkbookXml;
    const std::string links = samples::kWorkbookLinks;
    if (!add(archive.get(), "xl/workbook.xml", book) ||
        !add(archive.get(), "xl/_rels/workbook.xml.rels", links) ||
        !add(archive.get(), "xl/worksheets/sheet1.xml", sheet) ||
        !add(archive.get(), "xl/sharedStrings.xml", strings) ||
        !add(archive.get(), "xl/styles.xml", styles)) {
        return {};
    }
    if (zip_close(archive.get()) != 0) {
        return {};
    }
    (void)archive.release(); // closed
    zip_stat_t status;
    zip_stat_init(&status);
    if (zip_source_stat(target, &status) != 0 || zip_source_open(target) != 0) {
        return {};
    }
    QByteArray bytes(qsizetype(status.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(target, bytes.data(), status.size);
    zip_source_close(target);
    return read == zip_int64_t(status.size) ? bytes : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const std::string styles = data.ConsumeRandomLengthString(2000);
    const std::string strings = data.ConsumeRandomLengthString(4000);
    const std::string sheet = data.ConsumeRemainingBytesAsString();
    const QByteArray file = package(sheet, strings, styles);
    if (file.isEmpty()) {
        return 0;
    }
    const platform::SheetReading reading = platform::readSheetData(file, QStringLiteral("价目表.xlsx"));
    if (reading.sheet.has_value() == !reading.error.isEmpty()) {
        __builtin_trap();
    }
    if (reading.sheet) {
        for (const platform::Sheet::Row& row : reading.sheet->rows) {
            if (row.cells.size() > platform::kMaxSheetColumns || row.number <= reading.sheet->headerRow) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
