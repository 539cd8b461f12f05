#include "core/fleet/FleetJudge.h"

#include "core/batch/FileNames.h"
#include "core/batch/Plan.h"
#include "core/follow/Follow.h"
#include "core/follow/FollowedRow.h"
#include "core/follow/SheetFetch.h"
#include "core/page/PriceText.h"
#include "core/wallpaper/FormReading.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <utility>

namespace fleet {

namespace {

using std::chrono::seconds;

// The longest interval a follower reads its sheet at: a report saying more is taken at this, so
// that a made-up interval cannot keep a silent machine from being missed for long.
constexpr seconds kLongestEvery{24 * 3600};
// Shares' clocks and the fleet's differ by seconds or minutes; a report file's time further ahead
// than this is said.
constexpr qint64 kClockSlack = 5 * 60;

QString key(const QString& host)
{
    return host.simplified().toCaseFolded();
}

// An elapsed time as people say it, rounded down: "40 秒", "25 分钟", "11 小时", "3 天".
QString spanText(qint64 secs)
{
    secs = std::max<qint64>(0, secs);
    if (secs < 60) {
        return QStringLiteral("%1 秒").arg(secs);
    }
    if (secs < 120 * 60) {
        return QStringLiteral("%1 分钟").arg(secs / 60);
    }
    if (secs < 48 * 3600) {
        return QStringLiteral("%1 小时").arg(secs / 3600);
    }
    return QStringLiteral("%1 天").arg(secs / 86400);
}

// An interval as follow's --every takes it: "30 秒", "5 分钟", "1 小时".
QString everyText(seconds every)
{
    const qint64 secs = every.count();
    if (secs % 3600 == 0) {
        return QStringLiteral("%1 小时").arg(secs / 3600);
    }
    if (secs % 60 == 0) {
        return QStringLiteral("%1 分钟").arg(secs / 60);
    }
    return QStringLiteral("%1 秒").arg(secs);
}

QString momentText(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A sheet's row as the machine that follows it shows it.
struct SheetRow {
    QString digest;
    QString host;
    QString group;
    QString product;
    QString price;
    bool claimed = false; // a machine shows it, or its report is there
};

// As follow says what it drew.
void describe(const batch::Job& job, SheetRow& row)
{
    const follow::ShownGoods goods = follow::shownGoods(job);
    row.product = goods.product;
    row.price = goods.price;
}

// The sheet as the fleet compares with it: its rows of machines and products by number, and which
// rows each host name names.
struct SheetIndex {
    QMap<int, SheetRow> rows;
    QHash<QString, QList<int>> byHost;
    QHash<QString, OpeningHours> groupHours; // a group's hours: its first row that says them
    QHash<int, OpeningHours> rowHours;
    QStringList notes;
};

SheetIndex indexOf(const platform::Sheet& sheet, const batch::Plan& plan)
{
    SheetIndex index;
    for (const batch::Job& job : plan.jobs) {
        describe(job, index.rows[job.rowNumber]);
    }
    for (auto host = plan.hostNames.constBegin(); host != plan.hostNames.constEnd(); ++host) {
        index.rows[host.key()].host = host.value();
        index.byHost[key(host.value())] << host.key();
    }
    for (auto group = plan.groups.constBegin(); group != plan.groups.constEnd(); ++group) {
        if (index.rows.contains(group.key())) {
            index.rows[group.key()].group = group.value();
        }
    }
    for (auto row = index.rows.begin(); row != index.rows.end(); ++row) {
        row->digest = follow::rowDigest(sheet, row.key());
        const QString written = plan.openingHours.value(row.key());
        if (written.isEmpty()) {
            continue;
        }
        const std::optional<OpeningHours> hours = readOpeningHours(written);
        if (!hours) {
            index.notes << QStringLiteral(
                               "第 %1 行的营业时间“%2”看不懂（要写成 09:00-21:00），这一行按 --hours 算")
                               .arg(row.key())
                               .arg(written);
            continue;
        }
        index.rowHours.insert(row.key(), *hours);
        if (!row->group.isEmpty() && !index.groupHours.contains(key(row->group))) {
            index.groupHours.insert(key(row->group), *hours);
        }
    }
    return index;
}

// The sheet's row a report is for: the one its host name names, else, for a machine that follows a
// row by its number, that row where it names no machine; 0 and why where there is none.
std::pair<int, QString> rowFor(const SheetIndex& index, const follow::MachineReport& report)
{
    const QList<int> named = index.byHost.value(key(report.host));
    if (named.size() == 1) {
        return {named.front(), {}};
    }
    if (named.size() > 1) {
        QStringList numbers;
        for (const int row : named) {
            numbers << QString::number(row);
        }
        return {0, QStringLiteral("第 %1 行的主机名都是“%2”")
                       .arg(numbers.join(QStringLiteral("、")), report.host.simplified())};
    }
    const int number = report.status.row;
    if (const auto row = index.rows.constFind(number); row != index.rows.constEnd() && row->host.isEmpty()) {
        return {number, {}};
    }
    return {0, QStringLiteral("表格里没有主机名是“%1”的行").arg(report.host.simplified())};
}

// A machine as its report and the sheet say. The states are judged in this order, the first that
// holds taking it:
//   报告损坏  no report to judge anything by (decided before this);
//   失联      while the shop is open, no report for two intervals (counted from the opening where
//             it opened later than the last report): what an old report says is not what is shown;
//   配置不符  the card drawn is another machine's, whatever else holds;
//   失败      it tried and says why;
//   休息      outside opening hours, a machine that has gone quiet: a closed shop's machines are
//             off (a wrong card or a failure said still shows, it stays true); one still reporting
//             is judged on, but never 未更新 while the shop is closed;
//   未更新 / 待更新 / 已显示  its row against the sheet's: the same is 已显示; else 待更新 until
//             two intervals after the sheet changed (or the shop opened, where later), then 未更新.
//             A sheet whose change time is not known (a server without Last-Modified) cannot tell
//             a machine about to draw from one that never will: 未更新, so that a person looks.
// Without a sheet, or with a report that does not say which row it drew (an older follower), a
// machine for which none of the others holds is 已显示: showing what it last drew.
void judge(Machine& machine, const SheetIndex* index, const FleetSheet* sheet, const FleetRules& rules)
{
    const follow::MachineReport& report = *machine.report;
    const follow::FollowStatus& status = report.status;
    const seconds every = std::min(report.every > seconds(0) ? report.every : rules.every, kLongestEvery);
    const qint64 allowed = 2 * every.count();

    // The machine's hours: its row's own, its group's, the fleet's.
    std::optional<OpeningHours> hours = rules.hours;
    if (index != nullptr && machine.sheetRow > 0) {
        if (const auto own = index->rowHours.constFind(machine.sheetRow); own != index->rowHours.constEnd()) {
            hours = *own;
        } else if (const auto shop = index->groupHours.constFind(key(machine.group));
                   !machine.group.isEmpty() && shop != index->groupHours.constEnd()) {
            hours = *shop;
        }
    }
    const bool open = !hours || isOpen(*hours, rules.now);
    // Time while open: from the opening where the shop opened after the moment.
    const auto openSince = [&](const QDateTime& moment) {
        const QDateTime from = hours ? std::max(moment, openedAt(*hours, rules.now)) : moment;
        return std::max<qint64>(0, from.secsTo(rules.now));
    };

    if (!machine.seen.isValid()) {
        machine.flags << QStringLiteral("不知道报告文件是什么时候写的，没有判断是否失联");
    } else if (machine.seen.secsTo(rules.now) < -kClockSlack) {
        machine.flags << QStringLiteral("报告文件的时间 %1 比现在晚").arg(momentText(machine.seen));
    }
    if (open && machine.seen.isValid() && openSince(machine.seen) > allowed) {
        machine.state = State::Lost;
        const qint64 silent = machine.seen.secsTo(rules.now);
        machine.detail = openSince(machine.seen) < silent
                             ? QStringLiteral("开门 %1了还没有报告（上次报告 %2）")
                                   .arg(spanText(openSince(machine.seen)), momentText(machine.seen))
                             : QStringLiteral("%1没有报告").arg(spanText(silent));
        return;
    }
    if (!status.mismatch.isEmpty()) {
        machine.state = State::Mismatch;
        const QString& mismatch = status.mismatch;
        const QString said = stateName(State::Mismatch) + QStringLiteral("：");
        machine.detail = mismatch.startsWith(said) ? mismatch.mid(said.size()) : mismatch;
        return;
    }
    if (!status.lastError.isEmpty()) {
        machine.state = State::Failed;
        machine.detail =
            status.errorSince.isValid()
                ? QStringLiteral("%1（自 %2 起）").arg(status.lastError, momentText(status.errorSince))
                : status.lastError;
        return;
    }
    // A machine still reporting after hours says what it shows; one gone quiet rests.
    const bool reporting = machine.seen.isValid() && machine.seen.secsTo(rules.now) <= allowed;
    if (!open && !reporting) {
        machine.state = State::Resting;
        machine.detail = QStringLiteral("不在营业时间（%1）").arg(openingHoursText(*hours));
        return;
    }
    const QString promotion = status.promotion ? QStringLiteral("促销中") : QString();
    if (index == nullptr || status.rowDigest.isEmpty()) {
        if (index != nullptr) {
            machine.flags << QStringLiteral("报告里没有画的是哪一行（展示机上的程序较旧），没有和表格对照");
        }
        machine.state = State::Shown;
        machine.detail = promotion;
        return;
    }
    const QString current = machine.sheetRow > 0 ? index->rows.value(machine.sheetRow).digest : QString();
    if (!current.isEmpty() && current == status.rowDigest) {
        machine.state = State::Shown;
        machine.detail = QStringLiteral("第 %1 行").arg(machine.sheetRow) +
                         (promotion.isEmpty() ? QString() : QStringLiteral("，") + promotion);
        return;
    }
    QString inSheet;
    if (machine.sheetRow > 0) {
        inSheet = QStringLiteral("表格现在是第 %1 行 %2 %3")
                      .arg(QString::number(machine.sheetRow), machine.sheetProduct, machine.sheetPrice)
                      .simplified();
    } else {
        inSheet = rowFor(*index, report).second;
    }
    if (!sheet->changed.isValid()) {
        machine.state = State::Stale;
        machine.detail = QStringLiteral("表格没有修改时间，不知道改了多久；%1").arg(inSheet);
        return;
    }
    const QDateTime changed = std::min(sheet->changed, rules.now);
    const qint64 waited = openSince(changed);
    // The clock stops while the shop is closed: a row changed after hours is not yet late.
    machine.state = open && waited > allowed ? State::Stale : State::Pending;
    machine.detail = QStringLiteral("表格 %1前改过，展示机每 %2读一次；%3")
                         .arg(spanText(changed.secsTo(rules.now)), everyText(every), inSheet);
}

} // namespace

std::optional<OpeningHours> readOpeningHours(const QString& text)
{
    static const QRegularExpression written(
        QStringLiteral("^([0-9]{1,2})[:：]([0-9]{2}) ?[-–—~～至到] ?([0-9]{1,2})[:：]([0-9]{2})$"));
    const QRegularExpressionMatch match = written.match(text.simplified());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const auto minutes = [&](int at) {
        const int hour = match.captured(at).toInt();
        const int minute = match.captured(at + 1).toInt();
        return hour > 24 || minute > 59 || (hour == 24 && minute > 0) ? -1 : hour * 60 + minute;
    };
    const int opens = minutes(1);
    const int closes = minutes(3);
    if (opens < 0 || opens >= 24 * 60 || closes <= 0 || opens == closes) {
        return std::nullopt;
    }
    return OpeningHours{opens, closes};
}

QString openingHoursText(const OpeningHours& hours)
{
    const auto time = [](int minutes) {
        return QStringLiteral("%1:%2")
            .arg(minutes / 60, 2, 10, QLatin1Char('0'))
            .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    };
    return time(hours.opens) + QLatin1Char('-') + time(hours.closes);
}

bool isOpen(const OpeningHours& hours, const QDateTime& at)
{
    const QTime time = at.time();
    const int minute = time.hour() * 60 + time.minute();
    return hours.opens < hours.closes ? minute >= hours.opens && minute < hours.closes
                                      : minute >= hours.opens || minute < hours.closes;
}

QDateTime openedAt(const OpeningHours& hours, const QDateTime& at)
{
    const QTime time = at.time();
    const int minute = time.hour() * 60 + time.minute();
    const QDate day = minute >= hours.opens ? at.date() : at.date().addDays(-1);
    return QDateTime(day, QTime(hours.opens / 60, hours.opens % 60), at.timeZone());
}

FleetSheet readFleetSheet(const QString& source, const QString& sheetName)
{
    FleetSheet read{follow::displaySource(source), std::nullopt, {}, {}};
    follow::Validators validators;
    const follow::SourceRead bytes = follow::readSource(source, validators);
    if (bytes.kind != follow::SourceRead::Kind::Read) {
        read.problem = bytes.error;
        return read;
    }
    read.changed = follow::isWebSource(source) ? follow::httpDate(validators.lastModified)
                                               : QFileInfo(source).lastModified();
    platform::SheetReading reading = platform::readSheetData(bytes.bytes, bytes.fileName, sheetName);
    if (!reading.sheet) {
        read.problem = reading.error;
        return read;
    }
    read.sheet = std::move(reading.sheet);
    return read;
}

FleetView judgeFleet(ReportListing listing, const FleetSheet* sheet, const FleetRules& rules)
{
    FleetView view;
    view.at = rules.now;
    view.skipped = listing.skipped;
    std::optional<SheetIndex> index;
    if (sheet != nullptr) {
        if (!sheet->sheet) {
            view.sheetProblem = sheet->problem;
        } else {
            const batch::Plan plan = batch::planBatch(*sheet->sheet, imaging::FileType::Png, {}, rules.now);
            if (!plan.error.isEmpty()) {
                view.sheetProblem = plan.error;
            } else {
                index = indexOf(*sheet->sheet, plan);
                view.notes = index->notes;
                view.sheetChanged = sheet->changed;
            }
        }
    }
    const SheetIndex* const rows = index ? &*index : nullptr;

    // The machines' rows in the sheet, and the hosts seen, for the flags of one host in two files.
    QHash<QString, QStringList> filesOfHost;
    int reports = 0;
    qsizetype at = 0;
    for (; at < listing.files.size() && reports < kMostReports; ++at) {
        ReportFile& file = listing.files[at];
        Machine machine;
        machine.reportFile = file.name;
        machine.seen = file.modified;
        QString problem = file.problem;
        if (problem.isEmpty()) {
            follow::ReportReading reading = follow::parseReport(std::exchange(file.bytes, {}));
            machine.report = std::move(reading.report);
            problem = reading.problem;
        }
        if (!machine.report) {
            machine.host = QFileInfo(file.name).completeBaseName();
            machine.state = State::Damaged;
            machine.detail = QStringLiteral("报告文件“%1”：%2").arg(file.name, problem);
        } else {
            ++reports;
            machine.host = machine.report->host;
            filesOfHost[key(machine.host)] << file.name;
            if (batch::safeFileStem(machine.host, 200) + QStringLiteral(".json") != file.name) {
                machine.flags
                    << QStringLiteral("报告里的主机名“%1”和文件名“%2”不符").arg(machine.host, file.name);
            }
            if (machine.report->atGiven) {
                machine.flags << QStringLiteral("报告是用 --at 写的");
            }
            if (!machine.report->stillShown) {
                machine.flags << QStringLiteral("桌面上已不是它设的壁纸");
            }
            if (!machine.report->reportProblem.isEmpty()) {
                machine.flags << QStringLiteral("上一次报告没有写成：%1").arg(machine.report->reportProblem);
            }
        }
        if (rows != nullptr) {
            // A damaged report is placed by its file's name, the host name it was written under.
            // Every row naming the machine has its machine, two of them too (its state says so).
            const QList<int> named = rows->byHost.value(key(machine.host));
            for (const int row : named) {
                index->rows[row].claimed = true;
            }
            const int row = machine.report      ? rowFor(*rows, *machine.report).first
                            : named.size() == 1 ? named.front()
                                                : 0;
            if (row > 0) {
                SheetRow& sheetRow = index->rows[row];
                sheetRow.claimed = true;
                machine.sheetRow = row;
                machine.group = sheetRow.group;
                machine.sheetProduct = sheetRow.product;
                machine.sheetPrice = sheetRow.price;
            }
        }
        if (machine.report) {
            judge(machine, rows, sheet, rules);
        }
        view.machines << std::move(machine);
    }
    if (at < listing.files.size()) {
        view.skipped << QStringLiteral("报告超过 %1 份，其余 %2 个文件没有读")
                            .arg(kMostReports)
                            .arg(listing.files.size() - at);
    }
    // Named a few at most: a share of copies must not cost the square of their number.
    constexpr qsizetype kOthersNamed = 3;
    for (Machine& machine : view.machines) {
        const auto files = machine.report ? filesOfHost.constFind(key(machine.host)) : filesOfHost.constEnd();
        if (files == filesOfHost.constEnd() || files->size() < 2) {
            continue;
        }
        QStringList others;
        for (qsizetype file = 0; file < files->size() && others.size() < kOthersNamed; ++file) {
            if (files->at(file) != machine.reportFile) {
                others << files->at(file);
            }
        }
        const QString named = QStringLiteral("“%1”").arg(others.join(QStringLiteral("”“")));
        machine.flags << (files->size() - 1 > kOthersNamed
                              ? QStringLiteral("主机名“%1”还有 %2 份报告：%3等")
                                    .arg(machine.host.simplified(), QString::number(files->size() - 1), named)
                              : QStringLiteral("主机名“%1”还有报告%2").arg(machine.host.simplified(), named));
    }
    std::stable_sort(view.machines.begin(), view.machines.end(), [](const Machine& a, const Machine& b) {
        if (a.group.isEmpty() != b.group.isEmpty()) {
            return b.group.isEmpty();
        }
        if (const int byGroup = a.group.compare(b.group, Qt::CaseInsensitive); byGroup != 0) {
            return byGroup < 0;
        }
        if (const int byHost = a.host.compare(b.host, Qt::CaseInsensitive); byHost != 0) {
            return byHost < 0;
        }
        return a.reportFile < b.reportFile;
    });
    if (rows != nullptr) {
        for (auto row = rows->rows.constBegin(); row != rows->rows.constEnd(); ++row) {
            if (!row->claimed) {
                view.unshown << UnshownRow{row.key(), row->host, row->product, row->group};
            }
        }
    }
    return view;
}

QString stateCounts(const QList<const Machine*>& machines)
{
    constexpr std::array kStates{State::Shown,    State::Pending, State::Stale,   State::Failed,
                                 State::Mismatch, State::Lost,    State::Resting, State::Damaged};
    QStringList counts;
    for (const State state : kStates) {
        const auto count = std::count_if(machines.begin(), machines.end(),
                                         [state](const Machine* machine) { return machine->state == state; });
        if (count > 0) {
            counts << QStringLiteral("%1 %2").arg(stateName(state)).arg(count);
        }
    }
    return counts.join(QStringLiteral("，"));
}

bool needsPerson(const FleetView& view)
{
    return std::any_of(view.machines.begin(), view.machines.end(),
                       [](const Machine& machine) { return needsPerson(machine.state); }) ||
           std::any_of(view.unshown.begin(), view.unshown.end(),
                       [](const UnshownRow& row) { return !row.host.isEmpty(); });
}

} // namespace fleet
