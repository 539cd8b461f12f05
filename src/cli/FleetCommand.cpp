#include "cli/FleetCommand.h"

#include "cli/Print.h"
#include "core/fleet/FleetView.h"
#include "core/fleet/ReportFiles.h"
#include "core/follow/FleetReport.h"
#include "core/follow/SheetFetch.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

using cli::print;

// The reports on a chain's web server as the fleet's lines: a machine's silence judged by the
// server's time for its file, a report that cannot be read listed with its file.
QList<follow::FleetLine> shareLines(const fleet::ReportListing& listing, const QDateTime& now)
{
    QList<follow::FleetLine> lines;
    for (const fleet::ReportFile& file : listing.files) {
        const follow::ReportReading reading =
            file.problem.isEmpty() ? follow::parseReport(file.bytes) : follow::ReportReading{};
        if (!reading.report) {
            lines << follow::FleetLine{fleet::printable(file.name.chopped(5)),
                                       {},
                                       {},
                                       file.modified,
                                       QStringLiteral("报告损坏：%1：%2")
                                           .arg(fleet::printable(file.name),
                                                file.problem.isEmpty() ? reading.problem : file.problem)};
            continue;
        }
        const follow::MachineReport& report = *reading.report;
        follow::FleetLine line{fleet::printable(report.host),
                               fleet::printable(report.status.product),
                               fleet::printable(report.status.price),
                               report.reportedAt,
                               {}};
        // A machine that ran once has no interval of its own: the watch's default is taken.
        const qint64 every = report.every.count() > 0 ? report.every.count() : 300;
        const qint64 silent = file.modified.secsTo(now);
        if (silent > 2 * every) {
            line.state = QStringLiteral("失联：%1 分钟没有报告").arg(silent / 60);
        } else if (!report.status.lastError.isEmpty()) {
            line.state = QStringLiteral("出错：") + fleet::printable(report.status.lastError);
        } else {
            line.state = report.status.promotion ? QStringLiteral("正常（促销中）") : QStringLiteral("正常");
        }
        lines << line;
    }
    return lines;
}

class FleetCommand final : public cli::Command {
public:
    QString name() const override { return QStringLiteral("fleet"); }

    void describe(QCommandLineParser&) const override {}

    // The one folder, or the usage where the answer would go.
    std::optional<int> readOptions(const QCommandLineParser& parser) override
    {
        const QStringList arguments = parser.positionalArguments();
        if (arguments.size() != 1 || arguments.front().startsWith(QLatin1Char('-'))) {
            print(stderr, usage());
            return 2;
        }
        return std::nullopt;
    }

    QString help(const QCommandLineParser&) const override { return usage(); }

    int run(const QCommandLineParser& parser) override
    {
        const QString folder = parser.positionalArguments().front();
        if (follow::isWebSource(folder)) {
            const fleet::ReportListing listing = fleet::listReports(folder);
            if (!listing.error.isEmpty()) {
                print(stderr, QStringLiteral("murello-wallpaper fleet：%1。\n").arg(listing.error));
                return 2;
            }
            for (const QString& skipped : listing.skipped) {
                print(stderr, fleet::printable(skipped) + QLatin1Char('\n'));
            }
            const QList<follow::FleetLine> lines = shareLines(listing, QDateTime::currentDateTime());
            print(stdout, lines.isEmpty() ? QStringLiteral("网址上还没有展示机的报告。\n")
                                          : follow::fleetText(lines));
            return 0;
        }
        if (!QFileInfo(folder).isDir()) {
            print(stderr, QStringLiteral("murello-wallpaper fleet：文件夹“%1”不存在。\n").arg(folder));
            return 2;
        }
        const QList<follow::FleetLine> lines = follow::readFleet(folder, QDateTime::currentDateTime());
        if (lines.isEmpty()) {
            print(stdout, QStringLiteral("文件夹里还没有展示机的报告。\n"));
            return 0;
        }
        print(stdout, follow::fleetText(lines));
        return 0;
    }

private:
    static QString usage()
    {
        return QStringLiteral(
            "用法：murello-wallpaper fleet 文件夹或网址\n"
            "列出文件夹里每台展示机（follow --report 写的）显示的商品、价格、更新时间和状态；"
            "两个读取间隔没有报告的标为“失联”。报告也可以在网站上用 WebDAV 共享的文件夹里"
            "（http:// 或 https:// 开头的网址，如 http://门店服务器/reports/）。\n");
    }
};

} // namespace

namespace cli {

std::unique_ptr<Command> fleetCommand()
{
    return std::make_unique<FleetCommand>();
}

} // namespace cli
