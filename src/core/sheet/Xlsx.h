#pragma once

#include "core/sheet/Sheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// An Excel workbook's sheet (the first, or the one named sheetName); fileName names it in errors.
SheetReading readXlsx(const QByteArray& workbook, const QString& sheetName, const QString& fileName,
                      const RowProgress& progress = {});

// The names of the workbook's sheets, in its order.
QStringList xlsxSheetNames(const QByteArray& workbook);

} // namespace platform
