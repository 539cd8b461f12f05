#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

namespace platform {

// A workbook of one sheet named sheetName holding rows as text cells, as a spreadsheet program
// opens it; nothing when it could not be put together. Characters XML cannot carry are left out.
std::optional<QByteArray> xlsxWorkbook(const QList<QStringList>& rows, const QString& sheetName);

} // namespace platform
