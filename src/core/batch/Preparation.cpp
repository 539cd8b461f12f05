#include "core/batch/Preparation.h"

#include <QDir>
#include <QFileInfo>

namespace batch {

Preparation prepareBatch(const QString& sheetPath, const QString& sheetName, const QString& folder,
                         imaging::FileType format)
{
    const platform::SheetReading reading = platform::readSheet(sheetPath, sheetName);
    if (!reading.sheet) {
        return {{}, reading.error};
    }
    if (const QFileInfo info(folder); info.exists() && !info.isDir()) {
        return {{}, QStringLiteral("“%1”不是文件夹。").arg(QDir::toNativeSeparators(folder))};
    }
    if (!QDir().mkpath(folder)) {
        return {{}, QStringLiteral("无法新建文件夹“%1”。").arg(QDir::toNativeSeparators(folder))};
    }
    Plan plan = planBatch(*reading.sheet, format);
    if (plan.jobs.isEmpty() && plan.problems.isEmpty()) {
        return {std::move(plan),
                QStringLiteral("“%1”只有标题行，没有要生成的壁纸。").arg(QFileInfo(sheetPath).fileName())};
    }
    return {std::move(plan), {}};
}

Totals totalsOf(const Plan& plan, const RunSummary& run)
{
    return {run.made, run.failed + static_cast<int>(plan.problems.size()), run.notStarted, run.existed,
            plan.problems + run.problems};
}

} // namespace batch
