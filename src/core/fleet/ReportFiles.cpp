#include "core/fleet/ReportFiles.h"

#include "core/follow/Dav.h"
#include "core/follow/SheetFetch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace fleet {

namespace {

QString tooLarge()
{
    return QStringLiteral("超过 %1 KiB").arg(kLargestReport / 1024);
}

// The reports in a WebDAV collection: listed by PROPFIND, each read by GET within the bound; their
// age is the server's getlastmodified.
ReportListing listShare(const QString& location)
{
    ReportListing listing;
    const QUrl collection = follow::davCollection(location);
    if (!collection.isValid()) {
        listing.error =
            QStringLiteral("“%1”不是 http:// 或 https:// 开头的网址").arg(follow::displaySource(location));
        return listing;
    }
    follow::DavShare share(collection);
    follow::DavListing found = share.list(kMostReportFiles, [](const QString& name) {
        return name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
    });
    if (!found.error.isEmpty()) {
        listing.error = found.error;
        return listing;
    }
    for (const QString& outside : found.outside) {
        listing.skipped << QStringLiteral("“%1”不在报告的文件夹里，跳过").arg(outside);
    }
    if (found.outsideCount > found.outside.size()) {
        listing.skipped << QStringLiteral("还有 %1 个不在报告的文件夹里的地址，跳过")
                               .arg(found.outsideCount - found.outside.size());
    }
    std::stable_sort(found.entries.begin(), found.entries.end(),
                     [](const follow::DavEntry& a, const follow::DavEntry& b) { return a.name < b.name; });
    QList<QUrl> toRead;
    QList<qsizetype> readInto;
    QString last;
    for (const follow::DavEntry& entry : found.entries) {
        // A listing that names a file twice has it once.
        if (!last.isEmpty() && entry.name == last) {
            continue;
        }
        last = entry.name;
        if (entry.collection) {
            listing.skipped << QStringLiteral("“%1”不是普通文件，跳过").arg(entry.name);
            continue;
        }
        ReportFile report{entry.name, {}, entry.modified, {}};
        if (entry.length > kLargestReport) {
            report.problem = tooLarge();
        } else {
            toRead << entry.url;
            readInto << listing.files.size();
        }
        listing.files << report;
    }
    if (found.cut) {
        listing.skipped << QStringLiteral("文件超过 %1 个，其余没有读").arg(kMostReportFiles);
    }
    const QList<follow::DavFile> read = share.fetch(toRead, kLargestReport);
    for (qsizetype i = 0; i < read.size(); ++i) {
        ReportFile& report = listing.files[readInto[i]];
        const follow::DavFile& file = read[i];
        if (!report.modified.isValid()) {
            report.modified = file.modified;
        }
        if (file.tooLarge) {
            report.problem = tooLarge();
        } else if (!file.error.isEmpty()) {
            report.problem = QStringLiteral("不能读：%1").arg(file.error);
        } else if (!report.modified.isValid()) {
            // Its age could only be taken from the report's own claim.
            report.problem = QStringLiteral("服务器没有给出它的修改时间");
        } else {
            report.bytes = file.bytes;
        }
    }
    return listing;
}

} // namespace

ReportListing listReports(const QString& location)
{
    if (follow::isWebSource(location)) {
        return listShare(location);
    }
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
            report.problem = tooLarge();
        } else if (!file.open(QIODevice::ReadOnly)) {
            report.problem = QStringLiteral("不能读：%1").arg(file.errorString());
        } else {
            // Read one byte past the bound: a file that grew since it was listed is no report either.
            report.bytes = file.read(kLargestReport + 1);
            if (report.bytes.size() > kLargestReport) {
                report.bytes.clear();
                report.problem = tooLarge();
            }
            // The read reserved the bound: a chain's thousands of reports are kept at their size.
            report.bytes.squeeze();
        }
        listing.files << report;
    }
    return listing;
}

} // namespace fleet
