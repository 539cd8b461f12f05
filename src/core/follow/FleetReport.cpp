#include "core/follow/FleetReport.h"

#include "core/batch/FileNames.h"
#include "core/follow/Dav.h"
#include "core/follow/SheetFetch.h"
#include "core/system/AtomicFile.h"
#include "core/wallpaper/OutputFlow.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace follow {

namespace {

QString moment(const QDateTime& at)
{
    return at.isValid() ? at.toString(Qt::ISODate) : QString();
}

QDateTime momentOf(const QJsonObject& json, const char* key)
{
    return QDateTime::fromString(json.value(QLatin1String(key)).toString(), Qt::ISODate);
}

} // namespace

QByteArray reportBytes(const MachineReport& report)
{
    const FollowStatus& status = report.status;
    QJsonArray pictures;
    for (const ShownPicture& picture : report.pictures) {
        pictures.append(QJsonObject{
            {QStringLiteral("monitor"), picture.monitor},
            {QStringLiteral("width"), picture.size.width()},
            {QStringLiteral("height"), picture.size.height()},
            {QStringLiteral("sha256"), picture.sha256},
            {QStringLiteral("thumbnail"), QString::fromLatin1(picture.thumbnail.toBase64())},
        });
    }
    QJsonArray lastDay;
    for (const ShownEntry& entry : report.lastDay) {
        lastDay.append(QJsonObject{
            {QStringLiteral("at"), moment(entry.at)},
            {QStringLiteral("row"), entry.row},
            {QStringLiteral("product"), entry.product},
            {QStringLiteral("price"), entry.price},
            {QStringLiteral("sha256"), entry.sha256},
        });
    }
    // The status as its file holds it, but for where its pictures lie on the machine: the report
    // tells each picture by its monitor, size and digest instead.
    QJsonObject json = statusJson(status);
    json.remove(QStringLiteral("picture"));
    json.remove(QStringLiteral("pictureDigests"));
    json.insert(QStringLiteral("host"), report.host);
    json.insert(QStringLiteral("reportedAt"), moment(report.reportedAt));
    json.insert(QStringLiteral("everySeconds"), qint64(report.every.count()));
    json.insert(QStringLiteral("atGiven"), report.atGiven);
    json.insert(QStringLiteral("stillShown"), report.stillShown);
    json.insert(QStringLiteral("pictures"), pictures);
    json.insert(QStringLiteral("lastDay"), lastDay);
    json.insert(QStringLiteral("reportProblem"), report.reportProblem);
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

ReportReading parseReport(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return {std::nullopt, QStringLiteral("不是完整的 JSON 报告")};
    }
    const QJsonObject json = document.object();
    MachineReport report;
    report.host = json.value(QLatin1String("host")).toString();
    if (report.host.trimmed().isEmpty()) {
        return {std::nullopt, QStringLiteral("报告里没有主机名")};
    }
    report.reportedAt = momentOf(json, "reportedAt");
    if (!report.reportedAt.isValid()) {
        return {std::nullopt, QStringLiteral("报告里没有写报告的时间")};
    }
    report.status = statusFromJson(json);
    FollowStatus& status = report.status;
    // Pictures are told by their monitors below, never by where they lie on the machine.
    status.picture.clear();
    status.pictures.clear();
    status.pictureDigests.clear();
    report.every =
        std::chrono::seconds(std::max<qint64>(0, json.value(QLatin1String("everySeconds")).toInteger()));
    report.atGiven = json.value(QLatin1String("atGiven")).toBool();
    report.stillShown = json.value(QLatin1String("stillShown")).toBool(true);
    report.reportProblem = json.value(QLatin1String("reportProblem")).toString();
    for (const QJsonValue& value : json.value(QLatin1String("pictures")).toArray()) {
        const QJsonObject picture = value.toObject();
        // A thumbnail that is not base64 is left out; the rest of the report still counts.
        const auto thumbnail =
            QByteArray::fromBase64Encoding(picture.value(QLatin1String("thumbnail")).toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        // Decoded in the place of its text, more than twice its size: a fleet keeps thousands.
        QByteArray kept = thumbnail ? *thumbnail : QByteArray();
        kept.squeeze();
        report.pictures << ShownPicture{
            picture.value(QLatin1String("monitor")).toString(),
            QSize(picture.value(QLatin1String("width")).toInt(),
                  picture.value(QLatin1String("height")).toInt()),
            picture.value(QLatin1String("sha256")).toString(),
            kept,
        };
        status.pictureDigests << report.pictures.back().sha256;
    }
    for (const QJsonValue& value : json.value(QLatin1String("lastDay")).toArray()) {
        const QJsonObject entry = value.toObject();
        report.lastDay << ShownEntry{momentOf(entry, "at"), entry.value(QLatin1String("row")).toInt(),
                                     entry.value(QLatin1String("product")).toString(),
                                     entry.value(QLatin1String("price")).toString(),
                                     entry.value(QLatin1String("sha256")).toString()};
    }
    return {report, {}};
}

QByteArray boundedReportBytes(MachineReport& report)
{
    QByteArray bytes = reportBytes(report);
    // The oldest entries go first, as many as it takes (found by halving, not one by one), then the
    // smallest monitors' thumbnails; the largest one's last.
    if (bytes.size() > kLargestReportBytes && !report.lastDay.isEmpty()) {
        const QList<ShownEntry> entries = report.lastDay;
        qsizetype fitting = 0;              // the most of the newest entries known to fit
        qsizetype tooMany = entries.size(); // and the fewest known not to
        while (tooMany - fitting > 1) {
            const qsizetype kept = (fitting + tooMany) / 2;
            report.lastDay = entries.mid(entries.size() - kept);
            (reportBytes(report).size() > kLargestReportBytes ? tooMany : fitting) = kept;
        }
        report.lastDay = entries.mid(entries.size() - fitting);
        bytes = reportBytes(report);
    }
    for (qsizetype picture = report.pictures.size() - 1; picture >= 0 && bytes.size() > kLargestReportBytes;
         --picture) {
        report.pictures[picture].thumbnail.clear();
        bytes = reportBytes(report);
    }
    return bytes;
}

QString writeReport(const QString& folder, MachineReport report)
{
    // The file is named by this machine's own name, made safe like the batch's files.
    const QString stem = batch::safeFileStem(report.host, 200);
    if (stem.isEmpty()) {
        return QStringLiteral("主机名“%1”不能用作报告的文件名").arg(report.host);
    }
    const QByteArray bytes = boundedReportBytes(report);
    if (isWebSource(folder)) {
        return putReport(folder, stem + QStringLiteral(".json"), bytes);
    }
    const QString path = QDir(folder).filePath(stem + QStringLiteral(".json"));
    const int saved = imaging::writeFileAtomically(path, bytes, imaging::Durability::Unflushed);
    return saved == imaging::SaveOk
               ? QString()
               : imaging::saveErrorMessage(saved, path).replace(QLatin1Char('\n'), QStringLiteral("；"));
}

} // namespace follow
