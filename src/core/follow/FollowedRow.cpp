#include "core/follow/FollowedRow.h"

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
        return {std::nullopt, QStringLiteral("第 %1 行的主机名都是“%2”，不知道画哪一行")
                                  .arg(numbers.join(QStringLiteral("、")), wanted)};
    }
    return rowNumbered(plan, rows.front());
}

} // namespace follow
