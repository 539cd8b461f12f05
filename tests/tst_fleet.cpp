/*
 * Tests how the fleet judges display machines. Report files come from a folder through listReports
 * or are built in memory as a ReportListing, and the price sheet is read from a file or over HTTP
 * with readFleetSheet. judgeFleet combines them under FleetRules (the current time, optional
 * opening hours and a default interval) into a FleetView: machines with a state, detail and flags,
 * rows no machine shows, notes and skipped files. A report's age comes from its file time on the
 * share, never from the moment written inside it, so writeFile sets that time explicitly. The last
 * tests check that batch planning ignores the fleet's columns, and run the fleet command as a
 * child process to check its exit status, text and JSON.
 */
#include "TestSupport.h"

#include "core/batch/Plan.h"
#include "core/fleet/FleetJudge.h"
#include "core/fleet/ReportFiles.h"
#include "core/follow/FleetReport.h"
#include "core/follow/FollowedRow.h"
#include "core/sheet/Sheet.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>

// Registering State lets it be a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(fleet::State)

namespace {

using fleet::State;
using std::chrono::seconds;

// The header is sheet row 1, so 展示机-01 sits on row 2 and 展示机-02 on row 3; both leave the group and
// opening-hours columns empty.
const QByteArray kSheet = "类别,主机名,分组,营业时间,系列,型号,价格\n"
                          "台式机,展示机-01,,,家悦,M500,5999\n"
                          "台式机,展示机-02,,,家悦,M700,6999\n";

// A file written whole with its time on the share set to at.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& at)
{
    // QVERIFY inside this void helper returns from the helper only, but still marks the running
    // test failed. The flush comes before setFileTime so that no buffered write can move the time
    // again afterwards.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(at, QFileDevice::FileModificationTime));
}

// A report as follow writes it for host, showing row of sheet (0: none) as its digest says.
follow::MachineReport reportOf(const QString& host, const QString& digest, const QDateTime& claimed)
{
    // Every report made here claims row 2 with its product and price and a 300 s interval; only
    // the host, the row digest and the claimed moment vary.
    follow::MachineReport report;
    report.host = host;
    report.status.row = 2;
    report.status.product = QStringLiteral("家悦 M500");
    report.status.price = QStringLiteral("5999元");
    report.status.rowDigest = digest;
    report.reportedAt = claimed;
    report.every = seconds(300);
    return report;
}

QString digestOf(const QString& sheetPath, int row)
{
    // Gives an empty string when the sheet cannot be read.
    const platform::SheetReading reading = platform::readSheet(sheetPath);
    return reading.sheet ? follow::rowDigest(*reading.sheet, row) : QString();
}

QDateTime on3December(QTime time)
{
    // One fixed day, so expected details that print clock times or a last-report moment come out
    // the same on every run.
    return QDateTime(QDate(2026, 12, 3), time);
}

// Returns a pointer into view.machines, valid only while view lives, or nullptr when no machine
// has that host.
const fleet::Machine* machineNamed(const fleet::FleetView& view, const QString& host)
{
    for (const fleet::Machine& machine : view.machines) {
        if (machine.host == host) {
            return &machine;
        }
    }
    return nullptr;
}

} // namespace

// The fleet's judgement of each display machine from its report, the share's time for the file,
// the sheet the machines follow and the fleet's own clock.
class TestFleet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachMachineItsState_data();
    void eachMachineItsState();
    void openingHoursAsStaffWriteThem_data();
    void openingHoursAsStaffWriteThem();
    void groupsAndTheirHoursFromTheSheet();
    void aHostOnTwoRows();
    void nothingFoundIsDropped();
    void junkCannotHideRealMachines();
    void theSheetsChangeFromAWebServer();
    void theFleetsColumnsLeaveTheWallpapersAsTheyAre();
    void theCommandSaysWhoNeedsAPerson();
};

// Unless a row says otherwise, the interval is 300 s, so "two intervals" is 600 s: a row changed
// 120 s ago is Pending and one changed 601 s ago is Stale; a report file 599 s old is Shown and
// one 3600 s old is Lost.
void TestFleet::eachMachineItsState_data()
{
    QTest::addColumn<QString>("digest");    // "current", "old" or "" (an older follower's)
    QTest::addColumn<QString>("lastError"); // the report's
    QTest::addColumn<QString>("mismatch");
    QTest::addColumn<int>("every");      // the report's interval, s; 0: it ran once
    QTest::addColumn<int>("fileAge");    // the share's time for the report file, s before now
    QTest::addColumn<int>("claimedAge"); // the moment the report claims, s before now
    QTest::addColumn<int>("sheetAge");   // the sheet file's time, s before now
    QTest::addColumn<QString>("hours");  // --hours; empty: always open
    QTest::addColumn<QTime>("now");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("detail"); // a part of it
    QTest::addColumn<QString>("flags");  // all of them

    const QTime noon(12, 0);
    const QString none;
    QTest::newRow("showing the sheet's row") << "current" << none << none << 300 << 60 << 60 << 3600 << none
                                             << noon << State::Shown << "第 2 行" << none;
    // 120 s is written as 2 minutes and the 300 s interval as every 5 minutes; the detail then
    // names the sheet's current row 2.
    QTest::newRow("changed a moment ago")
        << "old" << none << none << 300 << 60 << 60 << 120 << none << noon << State::Pending
        << "表格 2 分钟前改过，展示机每 5 分钟读一次；表格现在是第 2 行 家悦 M500 5999元" << none;
    // 601 s prints as 10 minutes, so minutes are rounded down.
    QTest::newRow("changed two intervals ago") << "old" << none << none << 300 << 60 << 60 << 601 << none
                                               << noon << State::Stale << "表格 10 分钟前改过" << none;
    QTest::newRow("an older follower, not compared")
        << "" << none << none << 300 << 60 << 60 << 3600 << none << noon << State::Shown << ""
        << "报告里没有画的是哪一行（展示机上的程序较旧），没有和表格对照";
    QTest::newRow("failed") << "old"
                            << "读不到表格“价目表.xlsx”" << none << 300 << 60 << 60 << 3600 << none << noon
                            << State::Failed << "读不到表格“价目表.xlsx”" << none;
    QTest::newRow("the wrong card") << "current" << none << "配置不符：内存 表格 16GB，本机 24GB" << 300 << 60
                                    << 60 << 3600 << none << noon << State::Mismatch
                                    << "内存 表格 16GB，本机 24GB" << none;
    QTest::newRow("silent for an hour") << "current" << none << none << 300 << 3600 << 3600 << 3600 << none
                                        << noon << State::Lost << "60 分钟没有报告" << none;
    QTest::newRow("within two intervals") << "current" << none << none << 300 << 599 << 599 << 3600 << none
                                          << noon << State::Shown << "" << none;
    // Interval 0 means the machine ran once, so the rules' 300 s is used: 601 s is past 600 s,
    // which makes it Lost after 10 minutes.
    QTest::newRow("ran once: the watch's interval")
        << "current" << none << none << 0 << 601 << 601 << 3600 << none << noon << State::Lost
        << "10 分钟没有报告" << none;
    // An interval of 400000000 s is taken as 86400 s, so a file three days old, past two days, is
    // Lost.
    QTest::newRow("a made-up interval is taken at a day")
        << "current" << none << none << 400000000 << 3 * 86400 << 60 << 3600 << none << noon << State::Lost
        << "3 天没有报告" << none;
    // The report's own moment is never what its age is judged by, either way.
    QTest::newRow("claims now, file an hour old") << "current" << none << none << 300 << 3600 << 0 << 3600
                                                  << none << noon << State::Lost << "60 分钟" << none;
    QTest::newRow("claims a week ago, file fresh") << "current" << none << none << 300 << 60 << 7 * 86400
                                                   << 3600 << none << noon << State::Shown << "" << none;
    // A fileAge of -3600 puts the file at 13:00 against a noon clock: it counts as fresh and
    // Shown, with a flag naming the file's time.
    QTest::newRow("a file time ahead of the clock") << "current" << none << none << 300 << -3600 << 60 << 3600
                                                    << none << noon << State::Shown << "第 2 行"
                                                    << "报告文件的时间 2026-12-03 13:00 比现在晚";

    // Precedence: silence, then the wrong card, then a failure, then the row.
    QTest::newRow("silent beats failed")
        << "old"
        << "读不到表格"
        << "配置不符：内存" << 300 << 3600 << 60 << 3600 << none << noon << State::Lost << "" << none;
    QTest::newRow("the wrong card beats failed")
        << "old"
        << "读不到表格"
        << "配置不符：内存" << 300 << 60 << 60 << 3600 << none << noon << State::Mismatch << "" << none;
    QTest::newRow("failed beats stale")
        << "old"
        << "读不到表格" << none << 300 << 60 << 60 << 3600 << none << noon << State::Failed << "" << none;

    // A shop open 09:00 to 21:00, closed overnight and opened in the morning.
    const QString day = QStringLiteral("09:00-21:00");
    // Open 09:00 to 21:00, checked at 07:00 with a file 10 hours old (last written at 21:00):
    // silence while closed is Resting, not Lost.
    QTest::newRow("closed: silent since closing")
        << "current" << none << none << 300 << 10 * 3600 << 60 << 3600 << day << QTime(7, 0) << State::Resting
        << "不在营业时间（09:00-21:00）" << none;
    // One still reporting after hours says what it shows, its changed row not late until the opening.
    QTest::newRow("closed: a stale row waits") << "old" << none << none << 300 << 60 << 60 << 3600 << day
                                               << QTime(22, 0) << State::Pending << "" << none;
    QTest::newRow("closed: still reporting its row") << "current" << none << none << 300 << 60 << 60 << 3600
                                                     << day << QTime(22, 0) << State::Shown << "" << none;
    QTest::newRow("closed: a failure still shows") << "old"
                                                   << "读不到表格" << none << 300 << 60 << 60 << 3600 << day
                                                   << QTime(22, 0) << State::Failed << "" << none;
    // At 09:05 the file is from 20:55 the evening before. Only the 5 minutes since opening count
    // toward silence, which is under 600 s, so it is Shown.
    QTest::newRow("opened five minutes ago") << "current" << none << none << 300 << 12 * 3600 + 300 << 60
                                             << 86400 << day << QTime(9, 5) << State::Shown << "" << none;
    // At 09:11 the file is 12 h 12 min old, from 20:59 the evening before. The 11 minutes since
    // opening are past two intervals, so it is Lost, and the detail names the last report.
    QTest::newRow("opened, two intervals without a report")
        << "current" << none << none << 300 << 12 * 3600 + 720 << 60 << 86400 << day << QTime(9, 11)
        << State::Lost << "开门 11 分钟了还没有报告（上次报告 2026-12-02 20:59）" << none;
    // The sheet changed at 22:05 the evening before, while closed; at 09:05 only 5 minutes of
    // opening count, so the row is Pending.
    QTest::newRow("changed overnight: pending after the opening")
        << "old" << none << none << 300 << 60 << 60 << 11 * 3600 << day << QTime(9, 5) << State::Pending
        << "表格 11 小时前改过" << none;
    // At 09:20, 20 open minutes are past two intervals, so the same old row is Stale.
    QTest::newRow("changed overnight: stale two intervals after the opening")
        << "old" << none << none << 300 << 60 << 60 << 11 * 3600 << day << QTime(9, 20) << State::Stale << ""
        << none;
    // Past midnight: 18:00 to 02:00.
    QTest::newRow("open past midnight") << "current" << none << none << 300 << 60 << 60 << 3600
                                        << "18:00-02:00" << QTime(1, 0) << State::Shown << "" << none;
    // At 03:00 it closed an hour ago, and the file written at 02:00 is Resting, not Lost.
    QTest::newRow("closed after 02:00") << "current" << none << none << 300 << 3600 << 60 << 3600
                                        << "18:00-02:00" << QTime(3, 0) << State::Resting << "" << none;
}

// Builds a folder with kSheet and one report for 展示机-01. "current" takes the real digest of sheet
// row 2, and "old" is a digest that no row has.
void TestFleet::eachMachineItsState()
{
    QFETCH(QString, digest);
    QFETCH(QString, lastError);
    QFETCH(QString, mismatch);
    QFETCH(int, every);
    QFETCH(int, fileAge);
    QFETCH(int, claimedAge);
    QFETCH(int, sheetAge);
    QFETCH(QString, hours);
    QFETCH(QTime, now);
    QFETCH(State, state);
    QFETCH(QString, detail);
    QFETCH(QString, flags);

    QTemporaryDir folder;
    const QDateTime at = on3December(now);
    const QString sheetPath = folder.filePath(QStringLiteral("价目表.csv"));
    writeFile(sheetPath, kSheet, at.addSecs(-sheetAge));
    const QString reports = folder.filePath(QStringLiteral("状态"));
    QVERIFY(QDir().mkpath(reports));
    follow::MachineReport report = reportOf(QStringLiteral("展示机-01"),
                                            digest == QLatin1String("current") ? digestOf(sheetPath, 2)
                                            : digest == QLatin1String("old")   ? QStringLiteral("sha256:0ld")
                                                                               : QString(),
                                            at.addSecs(-claimedAge));
    report.status.lastError = lastError;
    report.status.mismatch = mismatch;
    // Overrides reportOf's 300 s interval with the row's own, including 0 and the oversized one.
    report.every = seconds(every);
    writeFile(QDir(reports).filePath(QStringLiteral("展示机-01.json")), follow::reportBytes(report),
              at.addSecs(-fileAge));

    const fleet::FleetSheet sheet = fleet::readFleetSheet(sheetPath);
    QVERIFY2(sheet.sheet, qPrintable(sheet.problem));
    // The sheet's changed time is its file's modification time, as writeFile set it.
    QCOMPARE(sheet.changed, at.addSecs(-sheetAge));
    // readOpeningHours gives nullopt for empty text, which leaves the shop always open; 300 s is
    // the interval used for reports that ran once.
    fleet::FleetRules rules{at, fleet::readOpeningHours(hours), seconds(300)};
    const fleet::FleetView view = fleet::judgeFleet(fleet::listReports(reports), &sheet, rules);
    QCOMPARE(view.machines.size(), 1);
    const fleet::Machine& machine = view.machines.front();
    QCOMPARE(machine.state, state);
    QVERIFY2(machine.detail.contains(detail), qPrintable(machine.detail));
    QCOMPARE(machine.sheetRow, 2);
    QCOMPARE(machine.reportFile, QStringLiteral("展示机-01.json"));
    // Flags are compared whole, joined with '|', so an empty expectation means there are none.
    QCOMPARE(machine.flags.join(QLatin1Char('|')), flags);
    // The other row names a machine that has not reported.
    QCOMPARE(view.unshown.size(), 1);
    QCOMPARE(view.unshown.front().host, QStringLiteral("展示机-02"));
    QCOMPARE(view.unshown.front().row, 3);
}

// Full-width colons, 至, a tilde, spaces and a one-digit hour are all accepted and written back as
// HH:MM-HH:MM. An empty span, an hour of 25, words and a single time give nothing.
void TestFleet::openingHoursAsStaffWriteThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read"); // empty: none
    QTest::newRow("plain") << "09:00-21:00"
                           << "09:00-21:00";
    QTest::newRow("as typed in Chinese") << " 9：30 至 21：00 "
                                         << "09:30-21:00";
    QTest::newRow("a tilde") << "10:00～22:00"
                             << "10:00-22:00";
    QTest::newRow("past midnight") << "18:00-02:00"
                                   << "18:00-02:00";
    QTest::newRow("the whole day") << "00:00-24:00"
                                   << "00:00-24:00";
    QTest::newRow("an empty day") << "09:00-09:00"
                                  << "";
    QTest::newRow("no such hour") << "09:00-25:00"
                                  << "";
    QTest::newRow("in words") << "早九点到晚九点"
                              << "";
    QTest::newRow("one time") << "09:00"
                              << "";
}

void TestFleet::openingHoursAsStaffWriteThem()
{
    QFETCH(QString, text);
    QFETCH(QString, read);
    const std::optional<fleet::OpeningHours> hours = fleet::readOpeningHours(text);
    // openingHoursText puts the parsed hours back in the canonical form; a refusal compares as the
    // empty string.
    QCOMPARE(hours ? fleet::openingHoursText(*hours) : QString(), read);
}

// At 21:30, with --hours 08:00-23:00 and every report three hours old. a1 has its own hours
// (09:00-21:00, closed); a2 has none and takes its group 东门店's hours from a1 (closed); b1 has
// 10:00-22:00 (open, so Lost); b2 has 09:00-21:00 (closed); c1 has neither and falls back to
// --hours (open); d1's "9点" cannot be read and also falls back.
void TestFleet::groupsAndTheirHoursFromTheSheet()
{
    QTemporaryDir folder;
    const QDateTime at = on3December(QTime(21, 30));
    const QString sheetPath = folder.filePath(QStringLiteral("价目表.csv"));
    writeFile(sheetPath,
              "类别,主机名,分组,营业时间,系列,型号,价格\n"
              "台式机,a1,东门店,09:00-21:00,家悦,M500,5999\n"
              "台式机,a2,东门店,,家悦,M510,5999\n"
              "台式机,b1,西门店,10:00-22:00,家悦,M700,6999\n"
              "台式机,b2,西门店,09:00-21:00,家悦,M710,6999\n"
              "台式机,c1,,,家悦,M900,7999\n"
              "台式机,d1,,9点,家悦,M901,7999\n"
              "台式机,d2,西门店,,家悦,M902,7999\n"
              "台式机,,,,家悦,M999,9999\n",
              at.addDays(-1));
    const QString reports = folder.filePath(QStringLiteral("状态"));
    QVERIFY(QDir().mkpath(reports));
    for (const QString& host : {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b1"),
                                QStringLiteral("b2"), QStringLiteral("c1"), QStringLiteral("d1")}) {
        // Each silent for three hours.
        writeFile(QDir(reports).filePath(host + QStringLiteral(".json")),
                  follow::reportBytes(reportOf(host, QStringLiteral("sha256:0ld"), at)),
                  at.addSecs(-3 * 3600));
    }
    const fleet::FleetSheet sheet = fleet::readFleetSheet(sheetPath);
    const fleet::FleetView view =
        fleet::judgeFleet(fleet::listReports(reports), &sheet,
                          {at, fleet::readOpeningHours(QStringLiteral("08:00-23:00")), seconds(300)});
    QStringList seen;
    for (const fleet::Machine& machine : view.machines) {
        seen << QStringLiteral("%1 %2 %3").arg(machine.host, machine.group, fleet::stateName(machine.state));
    }
    // The row's own hours, else its group's, else --hours (for a row whose hours cannot be read
    // too); grouped first, by group, then by host.
    QCOMPARE(seen, (QStringList{QStringLiteral("a1 东门店 休息"), QStringLiteral("a2 东门店 休息"),
                                QStringLiteral("b1 西门店 失联"), QStringLiteral("b2 西门店 休息"),
                                QStringLiteral("c1  失联"), QStringLiteral("d1  失联")}));
    // The unreadable hours are reported once, against sheet row 7, along with the fallback used.
    QCOMPARE(view.notes, QStringList{QStringLiteral(
                             "第 7 行的营业时间“9点”看不懂（要写成 09:00-21:00），这一行按 --hours 算")});
    QList<const fleet::Machine*> west;
    for (const fleet::Machine& machine : view.machines) {
        if (machine.group == QStringLiteral("西门店")) {
            west << &machine;
        }
    }
    // stateCounts summarises the west group's two machines, b1 Lost and b2 Resting.
    QCOMPARE(fleet::stateCounts(west), QStringLiteral("失联 1，休息 1"));
    // The rows no machine shows: one naming a machine, one naming none.
    QCOMPARE(view.unshown.size(), 2);
    // d2 names a host that has no report, and row 9 names no host at all; both are unshown, in row
    // order.
    QCOMPARE(view.unshown[0].host, QStringLiteral("d2"));
    QCOMPARE(view.unshown[0].group, QStringLiteral("西门店"));
    QCOMPARE(view.unshown[0].product, QStringLiteral("家悦 M902"));
    QCOMPARE(view.unshown[1].host, QString());
    QCOMPARE(view.unshown[1].row, 9);
    // Lost machines and unshown rows mean a person has to look.
    QVERIFY(fleet::needsPerson(view));
}

// One host named on rows 2 and 3: its report matches row 2's digest, yet the machine is Stale, its
// detail names both rows, and neither row is counted as unshown.
void TestFleet::aHostOnTwoRows()
{
    QTemporaryDir folder;
    const QDateTime at = QDateTime::currentDateTime();
    const QString sheetPath = folder.filePath(QStringLiteral("价目表.csv"));
    writeFile(sheetPath,
              "类别,主机名,系列,型号,价格\n"
              "台式机,展示机-01,家悦,M500,5999\n"
              "台式机,展示机-01,家悦,M700,6999\n",
              at.addSecs(-3600));
    const QString reports = folder.filePath(QStringLiteral("状态"));
    QVERIFY(QDir().mkpath(reports));
    writeFile(QDir(reports).filePath(QStringLiteral("展示机-01.json")),
              follow::reportBytes(reportOf(QStringLiteral("展示机-01"), digestOf(sheetPath, 2), at)), at);
    const fleet::FleetSheet sheet = fleet::readFleetSheet(sheetPath);
    const fleet::FleetView view =
        fleet::judgeFleet(fleet::listReports(reports), &sheet, {at, std::nullopt, seconds(300)});
    QCOMPARE(view.machines.size(), 1);
    QCOMPARE(view.machines.front().state, State::Stale);
    QVERIFY2(view.machines.front().detail.endsWith(QStringLiteral("第 2、3 行的主机名都是“展示机-01”")),
             qPrintable(view.machines.front().detail));
    QCOMPARE(view.unshown.size(), 0);
}

// No sheet is given, so states come from the reports alone. Of the four files, a copy under
// another machine's name and the original are read, while a half-written report and one byte more
// than kLargestReport are each Damaged, named after the file and carrying their own reason.
void TestFleet::nothingFoundIsDropped()
{
    QTemporaryDir folder;
    const QDateTime at = QDateTime::currentDateTime();
    const auto path = [&](const QString& name) {
        return folder.filePath(name);
    };
    follow::MachineReport written = reportOf(QStringLiteral("展示机-01"), {}, at);
    written.atGiven = true;
    writeFile(path(QStringLiteral("展示机-01.json")), follow::reportBytes(written), at);
    // Its copy under another machine's name, and a report cut short.
    writeFile(path(QStringLiteral("展示机-02.json")), follow::reportBytes(written), at);
    const QByteArray whole = follow::reportBytes(reportOf(QStringLiteral("展示机-03"), {}, at));
    writeFile(path(QStringLiteral("展示机-03.json")), whole.left(whole.size() / 2), at);
    writeFile(path(QStringLiteral("huge.json")), QByteArray(fleet::kLargestReport + 1, ' '), at);

    const fleet::FleetView view =
        fleet::judgeFleet(fleet::listReports(folder.path()), nullptr, {at, std::nullopt, seconds(300)});
    QCOMPARE(view.machines.size(), 4);
    const fleet::Machine* const cut = machineNamed(view, QStringLiteral("展示机-03"));
    QVERIFY(cut);
    QCOMPARE(cut->state, State::Damaged);
    QCOMPARE(cut->detail, QStringLiteral("报告文件“展示机-03.json”：不是完整的 JSON 报告"));
    const fleet::Machine* const huge = machineNamed(view, QStringLiteral("huge"));
    QVERIFY(huge);
    QCOMPARE(huge->state, State::Damaged);
    QCOMPARE(huge->detail, QStringLiteral("报告文件“huge.json”：超过 64 KiB"));

    // Both readable reports are Shown, and their flags say the report was written with --at and
    // that the same host has another file. The copy is also flagged because its host differs from
    // its file name, and that flag comes first.
    QStringList flags;
    for (const fleet::Machine& machine : view.machines) {
        if (machine.report) {
            QCOMPARE(machine.state, State::Shown);
            flags << machine.reportFile + QStringLiteral(": ") + machine.flags.join(QStringLiteral(" | "));
        }
    }
    QCOMPARE(
        flags,
        (QStringList{
            QStringLiteral("展示机-01.json: 报告是用 --at 写的 | 主机名“展示机-01”还有报告“展示机-02.json”"),
            QStringLiteral("展示机-02.json: 报告里的主机名“展示机-01”和文件名“展示机-02.json”不符 | "
                           "报告是用 --at 写的 | 主机名“展示机-01”还有报告“展示机-01.json”")}));
    QVERIFY(fleet::needsPerson(view));
}

// Ten real reports and twenty junk .json files make 30 machines, of which only the ten real ones
// are Shown. The folder, the link and notes.txt make no machine, and skipped lists two entries.
void TestFleet::junkCannotHideRealMachines()
{
    const QDateTime at = QDateTime::currentDateTime();
    // On the share: ten real reports among files that are none, a folder and a link.
    QTemporaryDir folder;
    for (int machine = 1; machine <= 10; ++machine) {
        const QString host = QStringLiteral("展示机-%1").arg(machine, 2, 10, QLatin1Char('0'));
        writeFile(folder.filePath(host + QStringLiteral(".json")),
                  follow::reportBytes(reportOf(host, {}, at)), at);
    }
    for (int junk = 0; junk < 20; ++junk) {
        writeFile(folder.filePath(QStringLiteral("0-junk-%1.json").arg(junk)), "junk", at);
    }
    writeFile(folder.filePath(QStringLiteral("notes.txt")), "not a report", at);
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("dir.json")));
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("展示机-01.json")),
                        folder.filePath(QStringLiteral("link.json"))));
    const fleet::FleetView view =
        fleet::judgeFleet(fleet::listReports(folder.path()), nullptr, {at, std::nullopt, seconds(300)});
    QCOMPARE(view.machines.size(), 30);
    QCOMPARE(std::count_if(view.machines.begin(), view.machines.end(),
                           [](const fleet::Machine& machine) { return machine.state == State::Shown; }),
             10);
    QCOMPARE(view.skipped.size(), 2);

    // The cap counts reports read: a share of files that are none ahead of them hides none.
    fleet::ReportListing listing;
    // kMostReports junk files come before kMostReports + 1 real ones. Machines number 2 ×
    // kMostReports, so every junk file is judged without using up the cap, kMostReports real
    // reports are read, and the one real file left over is named in skipped.
    for (int junk = 0; junk < fleet::kMostReports; ++junk) {
        listing.files << fleet::ReportFile{QStringLiteral("0-%1.json").arg(junk), "junk", at, {}};
    }
    // The host is the literal text "a%1", never formatted, so every real report shares one host,
    // and the flag must print that text unchanged.
    const QByteArray report = follow::reportBytes(reportOf(QStringLiteral("a%1"), {}, at));
    for (int real = 0; real <= fleet::kMostReports; ++real) {
        listing.files << fleet::ReportFile{QStringLiteral("a-%1.json").arg(real), report, at, {}};
    }
    const fleet::FleetView capped = fleet::judgeFleet(listing, nullptr, {at, std::nullopt, seconds(300)});
    QCOMPARE(capped.machines.size(), 2 * fleet::kMostReports);
    QCOMPARE(capped.skipped, QStringList{QStringLiteral("报告超过 10000 份，其余 1 个文件没有读")});
    // One host in many files: a few of the others named, and the host's text as it is.
    const fleet::Machine& copy =
        *std::find_if(capped.machines.begin(), capped.machines.end(),
                      [](const fleet::Machine& machine) { return machine.report.has_value(); });
    // The first readable report is a-0.json; the other 9999 reports read carry the same host, and
    // its flag names only three of them before ending with 等.
    QCOMPARE(copy.reportFile, QStringLiteral("a-0.json"));
    QCOMPARE(copy.flags.back(),
             QStringLiteral("主机名“a%1”还有 9999 份报告：“a-1.json”“a-2.json”“a-3.json”等"));
}

// Python's http.server on port 0 takes a free port and prints it on start-up, and -u unbuffers
// that line. The sheet's file time must come back through Last-Modified and match the whole-second
// time set in UTC.
void TestFleet::theSheetsChangeFromAWebServer()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QTemporaryDir folder;
    const QDateTime changed = QDateTime(QDate(2026, 12, 3), QTime(8, 30, 15), QTimeZone::utc());
    writeFile(folder.filePath(QStringLiteral("价目表.csv")), kSheet, changed);
    // Python's own file server, which says a file's time as Last-Modified.
    QProcess server;
    server.setWorkingDirectory(folder.path());
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                  QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("0")});
    QVERIFY(server.waitForStarted());
    QString port;
    const QRegularExpression serving(QStringLiteral("port (\\d+)"));
    // peek reads the start-up line without consuming it, and the assignment inside the condition
    // is retried for up to 10 s until the port is found.
    QTRY_VERIFY_WITH_TIMEOUT(
        !(port = serving.match(QString::fromUtf8(server.peek(4096))).captured(1)).isEmpty(), 10000);
    const fleet::FleetSheet sheet = fleet::readFleetSheet(
        QStringLiteral("http://127.0.0.1:%1/%2")
            .arg(port, QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("价目表.csv")))));
    server.kill();
    server.waitForFinished();
    QVERIFY2(sheet.sheet, qPrintable(sheet.problem));
    QCOMPARE(sheet.changed.toUTC(), changed);
    QCOMPARE(sheet.sheet->rows.size(), 2);

    // The test's own server, which says no Last-Modified: a row that differs cannot be told to be
    // on its way, and a person is asked to look.
    QTemporaryDir served;
    writeFile(QDir(served.path()).filePath(QStringLiteral("sheet.csv")), kSheet, changed);
    QProcess etagsOnly;
    etagsOnly.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(QT_TESTCASE_SOURCEDIR "/helpers/sheet_server.py"), served.path()});
    QVERIFY(etagsOnly.waitForReadyRead(10000));
    // The helper server writes its port as the first line of its output.
    const int etagPort = etagsOnly.readLine().trimmed().toInt();
    const fleet::FleetSheet unknown =
        fleet::readFleetSheet(QStringLiteral("http://127.0.0.1:%1/sheet.csv").arg(etagPort));
    etagsOnly.kill();
    etagsOnly.waitForFinished();
    QVERIFY2(unknown.sheet, qPrintable(unknown.problem));
    // With no Last-Modified the change time is invalid, so the old digest cannot count as Pending:
    // it is Stale, and the detail says the sheet has no modification time.
    QVERIFY(!unknown.changed.isValid());
    const QDateTime now = QDateTime::currentDateTime();
    fleet::ReportListing listing;
    listing.files << fleet::ReportFile{
        QStringLiteral("展示机-01.json"),
        follow::reportBytes(reportOf(QStringLiteral("展示机-01"), QStringLiteral("sha256:0ld"), now)),
        now,
        {}};
    const fleet::FleetView view = fleet::judgeFleet(listing, &unknown, {now, std::nullopt, seconds(300)});
    QCOMPARE(view.machines.front().state, State::Stale);
    QCOMPARE(view.machines.front().detail,
             QStringLiteral("表格没有修改时间，不知道改了多久；表格现在是第 2 行 家悦 M500 5999元"));

    // A sheet that does not exist gives no sheet and a non-empty problem.
    const fleet::FleetSheet missing = fleet::readFleetSheet(folder.filePath(QStringLiteral("没有.csv")));
    QVERIFY(!missing.sheet);
    QVERIFY(!missing.problem.isEmpty());
}

// The host, group and opening-hours columns change none of planBatch's notices, problems or jobs;
// the group and hours are kept apart, keyed by sheet row 2.
void TestFleet::theFleetsColumnsLeaveTheWallpapersAsTheyAre()
{
    const auto plan = [](const QList<QStringList>& rows) {
        return batch::planBatch(platform::sheetFromRows(rows), imaging::FileType::Png);
    };
    const batch::Plan without =
        plan({{QStringLiteral("类别"), QStringLiteral("主机名"), QStringLiteral("系列"),
               QStringLiteral("型号"), QStringLiteral("价格")},
              {QStringLiteral("台式机"), QStringLiteral("a1"), QStringLiteral("家悦"), QStringLiteral("M500"),
               QStringLiteral("5999")}});
    const batch::Plan with = plan(
        {{QStringLiteral("类别"), QStringLiteral("主机名"), QStringLiteral("分组"),
          QStringLiteral("营业时间"), QStringLiteral("系列"), QStringLiteral("型号"), QStringLiteral("价格")},
         {QStringLiteral("台式机"), QStringLiteral("a1"), QStringLiteral("东门店"),
          QStringLiteral("09:00-21:00"), QStringLiteral("家悦"), QStringLiteral("M500"),
          QStringLiteral("5999")}});
    QCOMPARE(with.notices, without.notices);
    QCOMPARE(with.problems, without.problems);
    QCOMPARE(with.jobs, without.jobs);
    QCOMPARE(with.groups.value(2), QStringLiteral("东门店"));
    QCOMPARE(with.openingHours.value(2), QStringLiteral("09:00-21:00"));
}

// Runs the fleet command against real files. It exits 1 when a person should look, 0 when nobody
// needs to, and 2 for arguments it cannot use or a report folder that does not exist.
void TestFleet::theCommandSaysWhoNeedsAPerson()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QTemporaryDir folder;
    const QDateTime now = QDateTime::currentDateTime();
    const QString sheetPath = folder.filePath(QStringLiteral("价目表.csv"));
    writeFile(sheetPath,
              "类别,主机名,分组,系列,型号,价格\n"
              "台式机,展示机-01,东门店,家悦,M500,5999\n"
              "台式机,展示机-02,西门店,家悦,M700,6999\n",
              now.addSecs(-3600));
    const QString reports = folder.filePath(QStringLiteral("状态"));
    QVERIFY(QDir().mkpath(reports));
    // A host name that would clear the screen and turn the line round.
    const QString hostile = QStringLiteral("展示机-01\x1b[2J\u202e");
    follow::MachineReport first = reportOf(hostile, digestOf(sheetPath, 2), now);
    first.status.lastError.clear();
    writeFile(QDir(reports).filePath(QStringLiteral("展示机-01.json")), follow::reportBytes(first), now);
    writeFile(QDir(reports).filePath(QStringLiteral("展示机-02.json")),
              follow::reportBytes(reportOf(QStringLiteral("展示机-02"), digestOf(sheetPath, 3), now)), now);

    const auto fleetOf = [&](const QStringList& more) {
        return testing::runWallpaperProgram(QStringList{QStringLiteral("fleet"), reports} + more);
    };
    const auto clean = [](const QString& text) {
        return !text.contains(QChar(0x1b)) && !text.contains(QChar(0x202e));
    };
    const QStringList withSheet{QStringLiteral("--sheet"), sheetPath};
    // The hostile name matches no row of the sheet; the other is shown.
    testing::ProgramRun run = fleetOf(withSheet);
    // Output lines are tab-separated: host, group, state name, then the product and price from the
    // report; the summary counts the whole fleet, then each group, with the hostile host as 未分组.
    QCOMPARE(run.status, 1);
    QVERIFY2(clean(run.out), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("展示机-02\t西门店\t已显示\t家悦 M500\t5999元\t")),
             qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral(
                 "共 2 台：已显示 1，未更新 1。\n西门店 1 台：已显示 1。\n未分组 1 台：未更新 1。\n")),
             qPrintable(run.out));

    // Fixed: both shown, and nobody needs to look.
    first.host = QStringLiteral("展示机-01");
    writeFile(QDir(reports).filePath(QStringLiteral("展示机-01.json")), follow::reportBytes(first), now);
    // Once both hosts match their rows, --json reports needsPerson false, both machines shown, and
    // two groups.
    run = fleetOf(withSheet + QStringList{QStringLiteral("--json")});
    QCOMPARE(run.status, 0);
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // toBool(true) makes a missing key fail the comparison rather than pass as false.
    QCOMPARE(json.value(QLatin1String("needsPerson")).toBool(true), false);
    const QJsonArray machines = json.value(QLatin1String("machines")).toArray();
    QCOMPARE(machines.size(), 2);
    QCOMPARE(machines[0].toObject().value(QLatin1String("host")).toString(), QStringLiteral("展示机-01"));
    QCOMPARE(machines[0].toObject().value(QLatin1String("group")).toString(), QStringLiteral("东门店"));
    QCOMPARE(machines[0].toObject().value(QLatin1String("state")).toString(), QStringLiteral("shown"));
    QCOMPARE(machines[0].toObject().value(QLatin1String("stateName")).toString(), QStringLiteral("已显示"));
    QCOMPARE(json.value(QLatin1String("counts")).toObject(), (QJsonObject{{QStringLiteral("shown"), 2}}));
    QCOMPARE(json.value(QLatin1String("groups")).toArray().size(), 2);

    // The hostile name in the JSON too, and without the sheet: states from the reports alone.
    first.host = hostile;
    // The hostile report is now an hour old and no sheet is given, so it is judged lost from the
    // report alone and the exit is 1 again.
    writeFile(QDir(reports).filePath(QStringLiteral("展示机-01.json")), follow::reportBytes(first),
              now.addSecs(-3600));
    run = fleetOf({QStringLiteral("--json")});
    QCOMPARE(run.status, 1);
    QVERIFY2(clean(run.out), qPrintable(run.out));
    QVERIFY(run.out.contains(QStringLiteral("\"lost\"")));

    // Hours that cannot be read, and a sheet name given without a sheet to open it in, both end
    // with status 2.
    for (const QStringList& wrong : {QStringList{QStringLiteral("--hours"), QStringLiteral("9点")},
                                     QStringList{QStringLiteral("--sheet-name"), QStringLiteral("表1")}}) {
        QCOMPARE(fleetOf(wrong).status, 2);
    }
    QCOMPARE(testing::runWallpaperProgram({QStringLiteral("fleet"), folder.filePath(QStringLiteral("没有"))})
                 .status,
             2);
    // A sheet that cannot be read: said, and judged without it.
    run = fleetOf({QStringLiteral("--sheet"), folder.filePath(QStringLiteral("没有.csv"))});
    QCOMPARE(run.status, 1);
    QVERIFY2(
        run.out.contains(QRegularExpression(QStringLiteral("\n没有和表格对照：[^\n]+没有.csv[^\n]+。\n"))),
        qPrintable(run.out));
}

QTEST_GUILESS_MAIN(TestFleet)
#include "tst_fleet.moc"
