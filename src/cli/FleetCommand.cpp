/*
 * Runs the fleet command. It lists the report files at one place, optionally reads the shop's
 * sheet, judges every machine against opening-hour rules at the current moment, prints the result
 * as a tab-separated table or as JSON, then hands the same view to FleetPublishing for the page
 * and the alerts. readOptions must run before run: it fills m_rules.hours and the publishing
 * settings that every later round reuses. With --watch the same judge-print-publish round repeats,
 * and m_rules.now is refreshed each time. The exit status is 2 for a usage or listing error, 1
 * when anything needs a person or could not be published, and 0 otherwise.
 */
#include "cli/FleetCommand.h"

#include "cli/FleetPublishing.h"
#include "cli/Print.h"
#include "core/fleet/FleetJudge.h"
#include "core/fleet/ReportFiles.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

using cli::print;
using fleet::printable;

// The fleet command's own options. FleetPublishing adds its options to the same parser separately.
struct FleetOptions {
    QCommandLineOption sheet{
        QStringLiteral("sheet"),
        QStringLiteral(
            "和展示机跟随的表格（文件或网址，和 follow 的一样）对照：显示的是不是表格里现在的那一行。"),
        QStringLiteral("表格")};
    QCommandLineOption sheetName{QStringLiteral("sheet-name"),
                                 QStringLiteral("与 --sheet 一起用：读 Excel 工作簿里这个名称的工作表。"),
                                 QStringLiteral("工作表")};
    QCommandLineOption hours{
        QStringLiteral("hours"),
        QStringLiteral(
            "营业时间，如 09:00-21:00（过午夜的写 18:00-02:00）：在这之外没有报告的展示机算“休息”，"
            "开门后两个读取间隔才算“失联”。表格有“营业时间”列时，那一行（或同一分组）按表格的。"),
        QStringLiteral("时间")};
    QCommandLineOption json{QStringLiteral("json"), QStringLiteral("写成 JSON，给脚本读。")};

    // Sets the help text and the one positional argument, then registers the options.
    // FleetCommand::describe calls this before FleetPublishing::describe.
    void addTo(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(QStringLiteral(
            "列出每台展示机（follow --report 写的报告）的状态：\n"
            "  已显示    显示的是表格里现在的那一行（没有 --sheet 时：它上次画的）\n"
            "  待更新    表格改了，展示机还没有画上，还在两个读取间隔之内\n"
            "  未更新    表格改了两个读取间隔以上，展示机还没有画上\n"
            "  失败      展示机试过，说明了原因\n"
            "  配置不符  画的货签和这台机器的配置不一样\n"
            "  失联      营业时间内两个读取间隔没有报告（按共享文件夹里文件的时间，不按报告自己写的时间）\n"
            "  休息      不在营业时间\n"
            "  报告损坏  报告文件读不了或不完整（列出文件名）\n"
            "报告时间是共享文件夹里报告文件的时间。表格里有“分组”列（区域或门店）时按分组统计；\n"
            "有“营业时间”列时按各行（或同一分组）的营业时间判断。\n"
            "\n"
            "退出状态：0 没有要人去看的；1 有展示机未更新、失败、配置不符、失联或报告损坏，\n"
            "表格里有主机名的行没有报告，或表格读不了；2 用法不对或读不了报告所在的地方。\n"
            "\n"
            "例子：\n"
            "  murello-wallpaper fleet /mnt/门店/状态\n"
            "  murello-wallpaper fleet /mnt/门店/状态 --sheet /mnt/门店/价目表.xlsx --hours 09:00-21:00\n"
            "  murello-wallpaper fleet /mnt/门店/状态 --sheet https://门店服务器/价目表.xlsx --json\n"
            "  murello-wallpaper fleet https://店长:密码@总部服务器/reports/"));
        parser.addPositionalArgument(QStringLiteral("报告文件夹"),
                                     QStringLiteral("展示机写报告的地方（follow --report 的文件夹，或 WebDAV "
                                                    "共享的 http:// 或 https:// 网址）。"),
                                     QStringLiteral("报告文件夹"));
        parser.addOptions({sheet, sheetName, hours, json});
    }
};

// An invalid time, such as for a machine with no report file time, gives an empty cell rather than
// a placeholder date.
QString moment(const QDateTime& at)
{
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

QString isoMoment(const QDateTime& at)
{
    // With its offset from UTC, which a script cannot know of the fleet's host.
    return at.isValid() ? at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate) : QString();
}

// The machines by their group, in the view's order; the ungrouped under an empty name.
QList<std::pair<QString, QList<const fleet::Machine*>>> byGroup(const fleet::FleetView& view)
{
    // Only adjacent machines with the same group are merged, so the result depends on the view
    // keeping a group's machines together. For example, groups A, A, B give two entries, while A,
    // B, A would give three.
    QList<std::pair<QString, QList<const fleet::Machine*>>> groups;
    for (const fleet::Machine& machine : view.machines) {
        if (groups.isEmpty() || groups.back().first != machine.group) {
            groups.append({machine.group, {}});
        }
        groups.back().second << &machine;
    }
    return groups;
}

// The pointers point into view.machines, so they are only valid while that view lives. This is the
// same list as byGroup gives, without the grouping.
QList<const fleet::Machine*> everyMachine(const fleet::FleetView& view)
{
    QList<const fleet::Machine*> machines;
    for (const fleet::Machine& machine : view.machines) {
        machines << &machine;
    }
    return machines;
}

// The detail comes first, then each flag, joined by a full-width semicolon. An empty detail is
// left out, so there is never a leading separator.
QString explanation(const fleet::Machine& machine)
{
    QStringList said;
    if (!machine.detail.isEmpty()) {
        said << machine.detail;
    }
    said << machine.flags;
    return said.join(QStringLiteral("；"));
}

// The view as a terminal shows it: the table, the rows no machine shows, the counts, what was passed
// over. Every text from a report or the sheet goes through printable.
QString tableText(const fleet::FleetView& view)
{
    QString text;
    // Every cell goes through printable before it is joined, so a tab or newline inside a report's
    // text cannot break the columns.
    const auto line = [&](const QStringList& cells) {
        QStringList shown;
        for (const QString& cell : cells) {
            shown << printable(cell);
        }
        text += shown.join(QLatin1Char('\t')) + QLatin1Char('\n');
    };
    // The header is written only when there is at least one machine. With none, only the summary
    // lines below appear.
    if (!view.machines.isEmpty()) {
        line({QStringLiteral("主机名"), QStringLiteral("分组"), QStringLiteral("状态"),
              QStringLiteral("商品"), QStringLiteral("价格"), QStringLiteral("报告时间"),
              QStringLiteral("说明")});
        for (const fleet::Machine& machine : view.machines) {
            // A machine without a readable report has no status, so its product and price cells
            // stay empty.
            const follow::FollowStatus* const status = machine.report ? &machine.report->status : nullptr;
            line({machine.host, machine.group, fleet::stateName(machine.state),
                  status != nullptr ? status->product : QString(),
                  status != nullptr ? status->price : QString(), moment(machine.seen), explanation(machine)});
        }
    }
    // Only sheet rows that name a host are listed one by one. Rows with no host name are just
    // counted and reported in a single line further down.
    QList<const fleet::UnshownRow*> named;
    qsizetype unnamed = 0;
    for (const fleet::UnshownRow& row : view.unshown) {
        if (row.host.isEmpty()) {
            ++unnamed;
        } else {
            named << &row;
        }
    }
    if (!named.isEmpty()) {
        text += QStringLiteral("\n表格里这些主机名没有报告：\n");
        line(
            {QStringLiteral("行"), QStringLiteral("主机名"), QStringLiteral("分组"), QStringLiteral("商品")});
        for (const fleet::UnshownRow* const row : named) {
            line({QString::number(row->row), row->host, row->group, row->product});
        }
    }
    // The blank line only separates the tables from the summary when a table was actually written
    // above it.
    if (!text.isEmpty()) {
        text += QLatin1Char('\n');
    }
    if (view.machines.isEmpty()) {
        text += QStringLiteral("还没有展示机的报告。\n");
    } else {
        text += QStringLiteral("共 %1 台：%2。\n")
                    .arg(view.machines.size())
                    .arg(fleet::stateCounts(everyMachine(view)));
        const auto groups = byGroup(view);
        // Per-group counts are shown only when grouping means something. If all machines are
        // ungrouped there is one entry with an empty name, and it is skipped. groups.front() is
        // reached only in this branch, where machines is not empty.
        if (groups.size() > 1 || !groups.front().first.isEmpty()) {
            for (const auto& [group, machines] : groups) {
                text += QStringLiteral("%1 %2 台：%3。\n")
                            .arg(group.isEmpty() ? QStringLiteral("未分组") : printable(group),
                                 QString::number(machines.size()), fleet::stateCounts(machines));
            }
        }
    }
    if (unnamed > 0) {
        text += QStringLiteral("表格里另有 %1 行没有主机名，没有展示机显示。\n").arg(unnamed);
    }
    if (!view.sheetProblem.isEmpty()) {
        text += QStringLiteral("没有和表格对照：%1。\n").arg(printable(view.sheetProblem));
    }
    // Notes come first, then the entries that were passed over, each printed as its own sentence.
    for (const QString& note : view.notes + view.skipped) {
        text += printable(note) + QStringLiteral("。\n");
    }
    return text;
}

QJsonArray texts(const QStringList& list)
{
    QJsonArray array;
    for (const QString& text : list) {
        array.append(printable(text));
    }
    return array;
}

// The keys are state codes, and a state appears only if some machine has it. For example, two
// machines in one state and one in another give two keys, with counts 2 and 1.
QJsonObject countsOf(const QList<const fleet::Machine*>& machines)
{
    QJsonObject counts;
    for (const fleet::Machine* const machine : machines) {
        const QString id = fleet::stateCode(machine->state);
        counts[id] = counts.value(id).toInt() + 1;
    }
    return counts;
}

QByteArray jsonText(const fleet::FleetView& view, const std::optional<QString>& sheet)
{
    QJsonArray machines;
    for (const fleet::Machine& machine : view.machines) {
        // Every field taken from a report or the sheet goes through printable, as in the table.
        // The state is given both as a code for scripts and as its display name.
        QJsonObject json{
            {QStringLiteral("host"), printable(machine.host)},
            {QStringLiteral("group"), printable(machine.group)},
            {QStringLiteral("state"), fleet::stateCode(machine.state)},
            {QStringLiteral("stateName"), fleet::stateName(machine.state)},
            {QStringLiteral("needsPerson"), fleet::needsPerson(machine.state)},
            {QStringLiteral("detail"), printable(machine.detail)},
            {QStringLiteral("flags"), texts(machine.flags)},
            {QStringLiteral("reportFile"), printable(machine.reportFile)},
            {QStringLiteral("seen"), isoMoment(machine.seen)},
            {QStringLiteral("sheetRow"), machine.sheetRow},
            {QStringLiteral("sheetProduct"), printable(machine.sheetProduct)},
            {QStringLiteral("sheetPrice"), printable(machine.sheetPrice)},
        };
        // These keys are present only when the machine has a report, so a script must allow for
        // them being absent.
        if (machine.report) {
            const follow::FollowStatus& status = machine.report->status;
            json.insert(QStringLiteral("product"), printable(status.product));
            json.insert(QStringLiteral("price"), printable(status.price));
            json.insert(QStringLiteral("row"), status.row);
            json.insert(QStringLiteral("reportedAt"), isoMoment(machine.report->reportedAt));
            json.insert(QStringLiteral("everySeconds"), qint64(machine.report->every.count()));
        }
        machines.append(json);
    }
    QJsonArray unshown;
    for (const fleet::UnshownRow& row : view.unshown) {
        unshown.append(QJsonObject{{QStringLiteral("row"), row.row},
                                   {QStringLiteral("host"), printable(row.host)},
                                   {QStringLiteral("group"), printable(row.group)},
                                   {QStringLiteral("product"), printable(row.product)}});
    }
    QJsonArray groups;
    for (const auto& [group, members] : byGroup(view)) {
        groups.append(QJsonObject{{QStringLiteral("group"), printable(group)},
                                  {QStringLiteral("machines"), int(members.size())},
                                  {QStringLiteral("counts"), countsOf(members)}});
    }
    // The top-level needsPerson is also true when the sheet could not be compared. This matches
    // the exit status that runOnce returns.
    QJsonObject json{
        {QStringLiteral("at"), isoMoment(view.at)},
        {QStringLiteral("needsPerson"), fleet::needsPerson(view) || !view.sheetProblem.isEmpty()},
        {QStringLiteral("machines"), machines},
        {QStringLiteral("unshown"), unshown},
        {QStringLiteral("counts"), countsOf(everyMachine(view))},
        {QStringLiteral("groups"), groups},
        {QStringLiteral("notes"), texts(view.notes)},
        {QStringLiteral("skipped"), texts(view.skipped)},
    };
    // The sheet object appears only when --sheet was given. Its problem is an empty string when
    // the comparison succeeded.
    if (sheet) {
        json.insert(QStringLiteral("sheet"),
                    QJsonObject{{QStringLiteral("source"), printable(*sheet)},
                                {QStringLiteral("changed"), isoMoment(view.sheetChanged)},
                                {QStringLiteral("problem"), printable(view.sheetProblem)}});
    }
    return QJsonDocument(json).toJson(QJsonDocument::Indented);
}

class FleetCommand final : public cli::Command {
public:
    QString name() const override { return QStringLiteral("fleet"); }

    void describe(QCommandLineParser& parser) const override
    {
        m_options.addTo(parser);
        m_publishing.describe(parser);
    }

    // The one place of the reports, and the options' values, before anything is read.
    std::optional<int> readOptions(const QCommandLineParser& parser) override
    {
        const QStringList arguments = parser.positionalArguments();
        // Exactly one report location is accepted. The message differs between none and several.
        if (arguments.size() != 1) {
            return usageError(arguments.isEmpty() ? QStringLiteral("请给出报告所在的文件夹。")
                                                  : QStringLiteral("只能给一个报告所在的文件夹。"));
        }
        // --sheet-name only has meaning alongside --sheet, so using it alone is a usage error.
        if (parser.isSet(m_options.sheetName) && !parser.isSet(m_options.sheet)) {
            return usageError(QStringLiteral("--sheet-name 只能和 --sheet 一起用。"));
        }
        if (parser.isSet(m_options.hours)) {
            // The parsed hours are kept in m_rules and reused by every round of a watch. A value
            // that does not parse leaves the optional empty.
            m_rules.hours = fleet::readOpeningHours(parser.value(m_options.hours));
            if (!m_rules.hours) {
                return usageError(QStringLiteral("--hours 要写成 09:00-21:00 这样的营业时间。"));
            }
        }
        // The publishing options are checked last, and the report location is passed in because
        // the alert memory file is derived from it.
        if (const QString wrong = m_publishing.read(parser, arguments.front()); !wrong.isEmpty()) {
            return usageError(wrong);
        }
        return std::nullopt;
    }

    int run(const QCommandLineParser& parser) override
    {
        // In a watch the exit status of each round is discarded, and the loop's own status, 0, is
        // returned instead.
        if (m_publishing.watching()) {
            return m_publishing.watch([&] { runOnce(parser); });
        }
        return runOnce(parser);
    }

private:
    // Judges the fleet as it is now, prints it and publishes it: the exit status.
    int runOnce(const QCommandLineParser& parser)
    {
        // readOptions has already ensured there is exactly one positional argument, so front() is
        // valid here.
        const QString location = parser.positionalArguments().front();
        fleet::ReportListing listing = fleet::listReports(location);
        // An unreadable report location ends the round with 2 before the sheet is read or anything
        // is published.
        if (!listing.error.isEmpty()) {
            print(stderr, QStringLiteral("murello-wallpaper fleet：%1。\n").arg(printable(listing.error)));
            return 2;
        }
        std::optional<fleet::FleetSheet> sheet;
        if (parser.isSet(m_options.sheet)) {
            sheet = fleet::readFleetSheet(parser.value(m_options.sheet), parser.value(m_options.sheetName));
        }
        // The time is set just before judging, so each watch round judges lateness and opening
        // hours against its own moment.
        m_rules.now = QDateTime::currentDateTime();
        const fleet::FleetView view =
            fleet::judgeFleet(std::move(listing), sheet ? &*sheet : nullptr, m_rules);
        if (parser.isSet(m_options.json)) {
            std::optional<QString> source;
            if (sheet) {
                source = sheet->source;
            }
            print(stdout, QString::fromUtf8(jsonText(view, source)));
        } else {
            print(stdout, tableText(view));
        }
        // Publishing happens after printing, so the printed view is still shown when the page or
        // the alerts fail. A failed publish alone makes the status 1.
        const bool published = m_publishing.publish(view);
        return fleet::needsPerson(view) || !view.sheetProblem.isEmpty() || !published ? 1 : 0;
    }

    // m_rules is not const because runOnce sets its time on every round.
    const FleetOptions m_options;
    fleet::FleetRules m_rules;
    cli::FleetPublishing m_publishing;
};

} // namespace

namespace cli {

// This is the only way out of this file to the command. The class itself stays in the anonymous
// namespace.
std::unique_ptr<Command> fleetCommand()
{
    return std::make_unique<FleetCommand>();
}

} // namespace cli
