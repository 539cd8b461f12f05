#include "core/fleet/ReportFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fleet {

ReportListing listReports(const QString& location)
{
    ReportListing listing;
    const QDir folder(location);
    if (!QFileInfo(location).isDir()) {
        listing.error = QStringLiteral("文件夹“%1”不存在").arg(location);
        return listing;
    }
    // Links and other entries are seen too, to be said: a link could lead the reader anywhere.
    const QFileInfoList entries = folder.entryInfoList(
        {QStringLiteral("*.json")}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
        QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isFile()) {
            listing.skipped << QStringLiteral("“%1”不是普通文件，跳过").arg(entry.fileName());
            continue;
        }
        if (listing.files.size() == kMostReportFiles) {
            listing.skipped << QStringLiteral("文件超过 %1 个，其余没有读").arg(kMostReportFiles);
            break;
        }
        ReportFile report{entry.fileName(), {}, entry.lastModified(), {}};
        QFile file(entry.filePath());
        if (entry.size() > kLargestReport) {
            report.problem = QStringLiteral("超过 %1 KiB").arg(kLargestReport / 1024);
        } else if (!file.open(QIODevice::ReadOnly)) {
            report.problem = QStringLiteral("不能读：%1").arg(file.errorString());
        } else {
            // Read one byte past the bound: a file that grew since it was listed is no report either.
            report.bytes = file.read(kLargestReport + 1);
            if (report.bytes.size() > kLargestReport) {
                report.bytes.clear();
                report.problem = QStringLiteral("超过 %1 KiB").arg(kLargestReport / 1024);
            }
            // The read reserved the bound: a chain's thousands of reports are kept at their size.
            report.bytes.squeeze();
        }
        listing.files << report;
    }
    return listing;
}

} // namespace fleet
