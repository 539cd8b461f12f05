#include "cli/FleetCommand.h"

#include "cli/FleetPublishing.h"
#include "cli/Print.h"
#include "core/fleet/ReportFiles.h"
#include "core/follow/FleetReport.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

using cli::print;

// The fleet as its reports alone tell it, for the page and the alerts: a damaged report, one silent
// for two of its intervals by the share's time (five minutes for one that does not watch), one
// that says it failed or that its card is not this machine's; every other is shown.
fleet::FleetView reportsView(const QString& folder, const QDateTime& now)
{
    fleet::FleetView view;
    view.at = now;
    const fleet::ReportListing listing = fleet::listReports(folder);
    view.skipped = listing.skipped;
    for (const fleet::ReportFile& file : listing.files) {
        fleet::Machine machine;
        machine.reportFile = file.name;
        machine.seen = file.modified;
        const follow::ReportReading reading = file.problem.isEmpty()
                                                  ? follow::parseReport(file.bytes)
                                                  : follow::ReportReading{{}, file.problem};
        if (!reading.report) {
            machine.host = QFileInfo(file.name).completeBaseName();
            machine.state = fleet::State::Damaged;
            machine.detail = reading.problem;
            view.machines << machine;
            continue;
        }
        machine.host = reading.report->host;
        machine.report = reading.report;
        const qint64 every = reading.report->every.count() > 0 ? reading.report->every.count() : 150;
        const qint64 silent = file.modified.isValid() ? file.modified.secsTo(now) : 0;
        if (silent > 2 * every) {
            machine.state = fleet::State::Lost;
            machine.detail = QStringLiteral("%1 分钟没有报告").arg(silent / 60);
        } else if (!reading.report->status.lastError.isEmpty()) {
            machine.state = fleet::State::Failed;
            machine.detail = reading.report->status.lastError;
        } else if (!reading.report->status.mismatch.isEmpty()) {
            machine.state = fleet::State::Mismatch;
            machine.detail = reading.report->status.mismatch;
        }
        view.machines << machine;
    }
    return view;
}

class FleetCommand final : public cli::Command {
public:
    QString name() const override { return QStringLiteral("fleet"); }

    void describe(QCommandLineParser& parser) const override { m_publishing.describe(parser); }

    // The one folder, or the usage where the answer would go.
    std::optional<int> readOptions(const QCommandLineParser& parser) override
    {
        const QStringList arguments = parser.positionalArguments();
        if (arguments.size() != 1 || arguments.front().startsWith(QLatin1Char('-'))) {
            print(stderr, usage());
            return 2;
        }
        if (const QString wrong = m_publishing.read(parser, arguments.front()); !wrong.isEmpty()) {
            return usageError(wrong);
        }
        return std::nullopt;
    }

    QString help(const QCommandLineParser&) const override { return usage(); }

    int run(const QCommandLineParser& parser) override
    {
        const QString folder = parser.positionalArguments().front();
        if (!QFileInfo(folder).isDir()) {
            print(stderr, QStringLiteral("murello-wallpaper fleet：文件夹“%1”不存在。\n").arg(folder));
            return 2;
        }
        if (m_publishing.watching()) {
            return m_publishing.watch([&] { runOnce(folder); });
        }
        return runOnce(folder);
    }

private:
    int runOnce(const QString& folder)
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QList<follow::FleetLine> lines = follow::readFleet(folder, now);
        if (lines.isEmpty()) {
            print(stdout, QStringLiteral("文件夹里还没有展示机的报告。\n"));
        } else {
            print(stdout, follow::fleetText(lines));
        }
        return m_publishing.publish(reportsView(folder, now)) ? 0 : 1;
    }

    static QString usage()
    {
        return QStringLiteral(
                   "用法：murello-wallpaper fleet 文件夹\n"
                   "列出文件夹里每台展示机（follow --report 写的）显示的商品、价格、更新时间和状态；"
                   "两个读取间隔没有报告的标为“失联”。\n") +
               cli::FleetPublishing::help();
    }

    cli::FleetPublishing m_publishing;
};

} // namespace

namespace cli {

std::unique_ptr<Command> fleetCommand()
{
    return std::make_unique<FleetCommand>();
}

} // namespace cli
