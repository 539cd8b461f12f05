/*
 * Picks the row this machine draws from a plan and fingerprints a sheet row. chooseRow takes an
 * explicit row number, or otherwise the single row whose host name matches after simplifying
 * blanks and ignoring case, and returns either that row's job or a message saying why there is
 * none. rowDigest hashes a row's filled cells together with their column names.
 */
#include "core/follow/FollowedRow.h"

#include <QCryptographicHash>

#include <algorithm>

#include <QStringList>

namespace follow {

namespace {

// The row's job, or the plan's reason for not making it.
RowChoice rowNumbered(const batch::Plan& plan, int rowNumber)
{
    for (const batch::Job& job : plan.jobs) {
        if (job.rowNumber == rowNumber) {
            return {job, {}};
        }
    }
    // The prefix must be followed by "：" or "，", so a problem about row 12 never matches row 1.
    const QString prefix = QStringLiteral("第 %1 行").arg(rowNumber);
    for (const QString& problem : plan.problems) {
        if (problem.startsWith(prefix + QStringLiteral("：")) ||
            problem.startsWith(prefix + QStringLiteral("，"))) {
            return {std::nullopt, QStringLiteral("这一行不能生成壁纸：") + problem};
        }
    }
    return {std::nullopt, QStringLiteral("表格里没有第 %1 行").arg(rowNumber)};
}

} // namespace

RowChoice chooseRow(const batch::Plan& plan, const QString& name, int rowNumber)
{
    if (rowNumber > 0) {
        return rowNumbered(plan, rowNumber);
    }
    const QString wanted = name.simplified();
    // Every matching row is collected, not just the first, so duplicate host names can be
    // reported.
    QList<int> rows;
    for (auto host = plan.hostNames.constBegin(); host != plan.hostNames.constEnd(); ++host) {
        if (host.value().simplified().compare(wanted, Qt::CaseInsensitive) == 0) {
            rows << host.key();
        }
    }
    if (rows.isEmpty()) {
        return {std::nullopt, QStringLiteral("表格里没有主机名是“%1”的行").arg(wanted)};
    }
    if (rows.size() > 1) {
        QStringList numbers;
        for (const int row : rows) {
            numbers << QString::number(row);
        }
        // Two matches, for example rows 3 and 9, yield no job and a message listing "3、9".
        return {std::nullopt, QStringLiteral("第 %1 行的主机名都是“%2”，不知道画哪一行")
                                  .arg(numbers.join(QStringLiteral("、")), wanted)};
    }
    // A single match then goes through the same lookup as a numbered row.
    return rowNumbered(plan, rows.front());
}

QString rowDigest(const platform::Sheet& sheet, int rowNumber)
{
    const auto row = std::find_if(sheet.rows.begin(), sheet.rows.end(),
                                  [&](const platform::Sheet::Row& r) { return r.number == rowNumber; });
    if (row == sheet.rows.end()) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qsizetype column = 0; column < row->cells.size(); ++column) {
        const QString& cell = row->cells[column];
        // Empty cells are skipped, so an added empty column leaves the digest unchanged.
        if (cell.isEmpty()) {
            continue;
        }
        // A cell beyond the header is named by its column index instead.
        const QString name =
            column < sheet.header.size() ? sheet.header[column].trimmed() : QString::number(column);
        // Unit and record separators keep "ab"+"c" apart from "a"+"bc".
        hash.addData((name + QChar(0x1f) + cell + QChar(0x1e)).toUtf8());
    }
    return QStringLiteral("sha256:") + QString::fromLatin1(hash.result().toHex());
}

} // namespace follow
