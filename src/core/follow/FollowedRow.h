#pragma once

#include "core/batch/Plan.h"
#include "core/sheet/Sheet.h"

#include <QString>

#include <optional>

namespace follow {

// The row this machine draws: the one whose 主机名 is name (case and blanks round it ignored), or
// the row numbered rowNumber (0: by name); or why there is none to draw.
struct RowChoice {
    std::optional<batch::Job> job;
    QString problem; // "表格里没有主机名是“shop-07”的行", "第 3、9 行的主机名都是“shop-07”", a row's own
};
RowChoice chooseRow(const batch::Plan& plan, const QString& name, int rowNumber);

// The row numbered rowNumber as "sha256:…" of its filled cells under their column names: the same
// row reads the same wherever it stands and whatever the other rows or an added empty column hold.
// Empty when the sheet has no such row.
QString rowDigest(const platform::Sheet& sheet, int rowNumber);

} // namespace follow
