#include "core/follow/FleetReport.h"

#include "core/batch/FileNames.h"
#include "core/system/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace follow {

namespace {

constexpr qint64 kLargestReport = 64 * 1024;
constexpr int kMostReports = 10000;

} // namespace

bool writeReport(const QString& folder, const QString& host, const FollowStatus& status,
                 std::chrono::seconds every, const QDateTime& at)
{
    // The file is named by this machine's own name, made safe like the batch's files.
    const QString stem = batch::safeFileStem(host, 200);
    if (stem.isEmpty()) {
        return false;
    }
    const QJsonObject json{
        {QStringLiteral("host"), host},
        {QStringLiteral("row"), status.row},
        {QStringLiteral("product"), status.product},
        {QStringLiteral("price"), status.price},
        {QStringLiteral("promotion"), status.promotion},
        {QStringLiteral("shownSince"), status.shownSince.toString(Qt::ISODate)},
        {QStringLiteral("lastRead"), status.lastRead.toString(Qt::ISODate)},
        {QStringLiteral("lastError"), status.lastError},
        {QStringLiteral("errorSince"), status.errorSince.toString(Qt::ISODate)},
        {QStringLiteral("reportedAt"), at.toString(Qt::ISODate)},
        {QStringLiteral("everySeconds"), qint64(every.count())},
    };
    return imaging::writeFileAtomically(QDir(folder).filePath(stem + QStringLiteral(".json")),
                                        QJsonDocument(json).toJson(),
                                        imaging::Durability::Unflushed) == imaging::SaveOk;
}

QList<FleetLine> readFleet(const QString& folder, const QDateTime& now)
{
    QList<FleetLine> lines;
    const QDir directory(folder);
    const QStringList names = directory.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names.mid(0, kMostReports)) {
        QFile file(directory.filePath(name));
        if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestReport) {
            continue;
        }
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        const QJsonObject json = document.object();
        const QString host = json.value(QLatin1String("host")).toString();
        const QDateTime reportedAt =
            QDateTime::fromString(json.value(QLatin1String("reportedAt")).toString(), Qt::ISODate);
        if (!document.isObject() || host.isEmpty() || !reportedAt.isValid()) {
            continue;
        }
        FleetLine line{host,
                       json.value(QLatin1String("product")).toString(),
                       json.value(QLatin1String("price")).toString(),
                       reportedAt,
                       {}};
        // A machine that ran once has no interval of its own: the watch's default is taken.
        const qint64 given = json.value(QLatin1String("everySeconds")).toInteger();
        const qint64 every = given > 0 ? given : 300;
        const qint64 silent = reportedAt.secsTo(now);
        const QString error = json.value(QLatin1String("lastError")).toString();
        if (silent > 2 * every) {
            line.state = QStringLiteral("失联：%1 分钟没有报告").arg(silent / 60);
        } else if (!error.isEmpty()) {
            line.state = QStringLiteral("出错：") + error;
        } else {
            line.state = json.value(QLatin1String("promotion")).toBool() ? QStringLiteral("正常（促销中）")
                                                                         : QStringLiteral("正常");
        }
        lines << line;
    }
    std::sort(lines.begin(), lines.end(), [](const FleetLine& a, const FleetLine& b) {
        return a.host.compare(b.host, Qt::CaseInsensitive) < 0;
    });
    return lines;
}

QString fleetText(const QList<FleetLine>& lines)
{
    QString text = QStringLiteral("主机名\t商品\t价格\t更新时间\t状态\n");
    for (const FleetLine& line : lines) {
        // A tab or a line break in a value would break the table.
        const auto cell = [](QString value) {
            return value.replace(QLatin1Char('\t'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
        };
        text += QStringList{cell(line.host), cell(line.product), cell(line.price),
                            line.reportedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")), cell(line.state)}
                    .join(QLatin1Char('\t')) +
                QLatin1Char('\n');
    }
    return text;
}

} // namespace follow
