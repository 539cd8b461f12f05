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

QStringList textsOf(const QJsonValue& value)
{
    QStringList texts;
    for (const QJsonValue& text : value.toArray()) {
        texts << text.toString();
    }
    return texts;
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
    const QJsonObject json{
        {QStringLiteral("host"), report.host},
        {QStringLiteral("source"), status.source},
        {QStringLiteral("row"), status.row},
        {QStringLiteral("product"), status.product},
        {QStringLiteral("price"), status.price},
        {QStringLiteral("promotion"), status.promotion},
        {QStringLiteral("promotionWindow"), status.promotionWindow},
        {QStringLiteral("shownSince"), moment(status.shownSince)},
        {QStringLiteral("lastRead"), moment(status.lastRead)},
        {QStringLiteral("lastError"), status.lastError},
        {QStringLiteral("errorSince"), moment(status.errorSince)},
        {QStringLiteral("sheetVersion"), status.sheetVersion},
        {QStringLiteral("rowDigest"), status.rowDigest},
        {QStringLiteral("pricesDrawn"), QJsonArray::fromStringList(status.pricesDrawn)},
        {QStringLiteral("mismatch"), status.mismatch},
        {QStringLiteral("reportedAt"), moment(report.reportedAt)},
        {QStringLiteral("everySeconds"), qint64(report.every.count())},
        {QStringLiteral("atGiven"), report.atGiven},
        {QStringLiteral("stillShown"), report.stillShown},
        {QStringLiteral("pictures"), pictures},
        {QStringLiteral("lastDay"), lastDay},
        {QStringLiteral("reportProblem"), report.reportProblem},
    };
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
    FollowStatus& status = report.status;
    status.source = json.value(QLatin1String("source")).toString();
    status.row = json.value(QLatin1String("row")).toInt();
    status.product = json.value(QLatin1String("product")).toString();
    status.price = json.value(QLatin1String("price")).toString();
    status.promotion = json.value(QLatin1String("promotion")).toBool();
    status.promotionWindow = json.value(QLatin1String("promotionWindow")).toString();
    status.shownSince = momentOf(json, "shownSince");
    status.lastRead = momentOf(json, "lastRead");
    status.lastError = json.value(QLatin1String("lastError")).toString();
    status.errorSince = momentOf(json, "errorSince");
    status.sheetVersion = json.value(QLatin1String("sheetVersion")).toString();
    status.rowDigest = json.value(QLatin1String("rowDigest")).toString();
    status.pricesDrawn = textsOf(json.value(QLatin1String("pricesDrawn")));
    status.mismatch = json.value(QLatin1String("mismatch")).toString();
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
