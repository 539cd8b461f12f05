#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Where display machines leave their reports: a folder the shop shares. Anyone in the shop can
// write there, so what is found is outside input: bounded, never trusted for its own age.
namespace fleet {

// A report is small; one past this is cut or is no report, and is said, not read.
inline constexpr qint64 kLargestReport = 64 * 1024;
// The most reports a fleet is read with: the cap counts reports read (see the fleet's view), so
// that junk files cannot hide real machines. The files looked at at all are bounded far above it.
inline constexpr int kMostReports = 10000;
inline constexpr int kMostReportFiles = 100000;

// One report file as found.
struct ReportFile {
    QString name;       // its file name, "shop-07.json"
    QByteArray bytes;   // empty when problem says why it was not read
    QDateTime modified; // the share's own time for the file: what its age is judged by
    QString problem;    // "超过 64 KiB", "不能读：…"; empty when read
};

struct ReportListing {
    QList<ReportFile> files; // every "*.json" regular file, by name, at most kMostReportFiles
    QStringList skipped; // what was passed over and why, a line each ("“x.json”不是普通文件，跳过")
    QString error;       // the place cannot be read at all; then files is empty
};

// The reports at location: a folder's path, or the http(s):// address of a WebDAV collection (a
// chain's web server), listed by PROPFIND and read by GET; there the time of a file is the server's
// own, and addresses the listing gives outside the collection are skipped and said.
ReportListing listReports(const QString& location);

} // namespace fleet
