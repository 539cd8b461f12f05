// Any bytes as a sheet file, CSV or workbook, and then as a price list: read within the limits or
// refused with a reason, never a crash, and the rows planned from it.
#include "FuzzSupport.h"
#include "core/batch/Plan.h"
#include "core/sheet/Sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte picks the name the file goes by: an .xlsx is never read as text.
    const QString name = bytes[0] & 1 ? QStringLiteral("价目表.xlsx") : QStringLiteral("价目表.csv");
    const QByteArray file =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes + 1), qsizetype(size - 1));
    const platform::SheetReading reading = platform::readSheetData(file, name);
    if (reading.sheet.has_value() == !reading.error.isEmpty() || reading.stopped) {
        __builtin_trap();
    }
    if (!reading.sheet) {
        return 0;
    }
    const platform::Sheet& sheet = *reading.sheet;
    if (sheet.header.isEmpty() || sheet.rows.size() > platform::kMaxSheetRows) {
        __builtin_trap();
    }
    int last = sheet.headerRow;
    for (const platform::Sheet::Row& row : sheet.rows) {
        if (row.number <= last || row.cells.size() > platform::kMaxSheetColumns) {
            __builtin_trap();
        }
        last = row.number;
    }
    const batch::Plan plan = batch::planBatch(sheet, imaging::FileType::Png);
    if (plan.jobs.size() + plan.problems.size() > sheet.rows.size()) {
        __builtin_trap();
    }
    return 0;
}
