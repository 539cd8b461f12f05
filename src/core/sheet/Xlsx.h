#pragma once

#include "core/sheet/Sheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// An Excel workbook's sheet (the first, or the one named sheetName); fileName names it in errors.
SheetReading readXlsx(const QByteArray& workbook, const QString& sheetName, const QString& fileName,
                      const RowProgress& progress = {});

// What a number format shows a number as, as far as the cell's text is concerned.
enum class NumberKind {
    Number,  // General, fixed, currency, percent, scientific, text: the number itself ("5999")
    Date,    // a date, a time of day, or both ("2026-12-31 18:30")
    Elapsed, // hours past 24 ("[h]:mm"): a duration ("30:00"), not a time of day
};

// What a cell style's number format shows: by its code where the workbook writes one (LibreOffice
// writes even its default as a code, "General"), else by the built-in formats' numbers.
NumberKind numberFormatKind(int id, const std::optional<QString>& code);

// The names of the workbook's sheets, in its order.
QStringList xlsxSheetNames(const QByteArray& workbook);

} // namespace platform
