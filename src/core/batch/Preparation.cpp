#include "core/batch/Preparation.h"

#include "core/system/UnfinishedFiles.h"

#include <QDir>
#include <QFileInfo>

namespace batch {
namespace {

// Why a sheet has no header, and in a workbook, which of its other sheets have one.
QString headerProblem(const QString& error, const QString& path, const QString& chosen)
{
    const QStringList names = platform::sheetNames(path);
    if (names.isEmpty()) {
        return QStringLiteral("：%1。").arg(error);
    }
    const QString shown = chosen.isEmpty() ? names.constFirst() : chosen;
    QStringList withHeader;
    for (const QString& name : names) {
        if (name == shown) {
            continue;
        }
        const platform::SheetReading other = platform::readSheet(path, name);
        if (other.sheet && hasHeader(*other.sheet)) {
            withHeader << QStringLiteral("“%1”").arg(name);
        }
    }
    QString text = QStringLiteral("的工作表“%1”：%2。").arg(shown, error);
    if (!withHeader.isEmpty()) {
        text += QStringLiteral("有标题行的工作表：%1，请选用其中一个。")
                    .arg(withHeader.join(QStringLiteral("、")));
    }
    return text;
}

} // namespace

Preparation prepareBatch(const QString& sheetPath, const QString& sheetName, const QString& folder,
                         imaging::FileType format, const platform::RowProgress& progress, const QDateTime& at,
                         const pricecard::PriceChecking& checking)
{
    const platform::SheetReading reading = platform::readSheet(sheetPath, sheetName, progress);
    if (!reading.sheet) {
        return {{}, reading.error, reading.stopped};
    }
    Plan plan = planBatch(*reading.sheet, format, progress, at, checking);
    if (plan.stopped) {
        return {{}, {}, true};
    }
    const QString fileName = QFileInfo(sheetPath).fileName();
    if (!plan.error.isEmpty()) {
        return {std::move(plan),
                QStringLiteral("“%1”%2").arg(fileName, headerProblem(plan.error, sheetPath, sheetName))};
    }
    if (plan.jobs.isEmpty() && plan.problems.isEmpty()) {
        return {std::move(plan), QStringLiteral("“%1”只有标题行，没有要生成的壁纸。").arg(fileName)};
    }
    // Made only for a sheet that has rows to make.
    if (const QFileInfo info(folder); info.exists() && !info.isDir()) {
        return {std::move(plan), QStringLiteral("“%1”不是文件夹。").arg(QDir::toNativeSeparators(folder))};
    }
    if (!QDir().mkpath(folder)) {
        return {std::move(plan),
                QStringLiteral("无法新建文件夹“%1”。").arg(QDir::toNativeSeparators(folder))};
    }
    // What a batch killed half way left in this (or any) folder goes before new files come: the
    // window does the same at its start, but a batch may run without it.
    platform::removeAbandonedFiles();
    return {std::move(plan), {}};
}

Totals totalsOf(const Plan& plan, const RunSummary& run)
{
    return {run.made,       run.failed + static_cast<int>(plan.problems.size()),
            run.notStarted, run.existed,
            run.overflowed, plan.problems + run.problems,
            run.overflows};
}

} // namespace batch
