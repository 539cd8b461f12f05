#include "core/fleet/FleetView.h"
#include "core/fleet/ReportFiles.h"
#include "core/follow/FleetReport.h"
#include "core/follow/FollowedRow.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// What a display machine writes of itself and how a fleet finds it in the shared folder.
class TestFleetReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aReportReadsBackAsWritten()
    {
        follow::MachineReport report;
        report.host = QStringLiteral("展示机12");
        report.status.row = 12;
        report.status.product = QStringLiteral("家悦 M500");
        report.status.price = QStringLiteral("4599元");
        report.status.shownSince = QDateTime(QDate(2026, 12, 3), QTime(14, 59, 2));
        report.status.sheetVersion = QStringLiteral("\"5f-abc\"");
        report.status.rowDigest = QStringLiteral("sha256:00ff");
        report.status.pricesDrawn = {QStringLiteral("现价 4599元"), QStringLiteral("划线价 4999元")};
        report.status.mismatch = QStringLiteral("配置不符：内存 表格 16GB，本机 24GB");
        report.reportedAt = QDateTime(QDate(2026, 12, 3), QTime(15, 0));
        report.every = std::chrono::seconds(60);
        report.atGiven = true;
        report.stillShown = false;
        report.pictures = {{QStringLiteral("HDMI-1"), QSize(1920, 1080), QStringLiteral("ab12"),
                            QByteArray("\xff\xd8\xff\x00jpeg", 8)}};
        report.status.pictureDigests = {QStringLiteral("ab12")};
        report.lastDay = {{QDateTime(QDate(2026, 12, 3), QTime(9, 0)), 12, QStringLiteral("家悦 M500"),
                           QStringLiteral("4799元"), QStringLiteral("cd34")}};
        report.reportProblem = QStringLiteral("共享文件夹满了");
        report.status.reportProblem = report.reportProblem;
        report.status.pictureMonitors = {QStringLiteral("HDMI-1")};

        const follow::ReportReading read = follow::parseReport(follow::reportBytes(report));
        QVERIFY2(read.report.has_value(), qPrintable(read.problem));
        QCOMPARE(*read.report, report);
    }

    void whatIsNoReport_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cut") << QByteArray(R"({"host":"a","reportedAt":"2026-12-03T15:00:00")");
        QTest::newRow("no host") << QByteArray(R"({"reportedAt":"2026-12-03T15:00:00"})");
        QTest::newRow("blank host") << QByteArray(R"({"host":"  ","reportedAt":"2026-12-03T15:00:00"})");
        QTest::newRow("no time") << QByteArray(R"({"host":"a"})");
        QTest::newRow("an array") << QByteArray(R"([{"host":"a"}])");
        QTest::newRow("empty") << QByteArray();
    }
    void whatIsNoReport()
    {
        QFETCH(QByteArray, bytes);
        const follow::ReportReading read = follow::parseReport(bytes);
        QVERIFY(!read.report);
        QVERIFY(!read.problem.isEmpty());
    }

    void anOldReportStillReads()
    {
        // Written before reports told what is on the screen: what it has counts.
        const follow::ReportReading read = follow::parseReport(
            R"({"host":"shop-07","row":3,"product":"M500","price":"4599元","reportedAt":"2026-12-03T15:00:00","everySeconds":300})");
        QVERIFY(read.report);
        QCOMPARE(read.report->status.row, 3);
        QCOMPARE(read.report->every, std::chrono::seconds(300));
        QVERIFY(read.report->stillShown);
        QVERIFY(read.report->pictures.isEmpty());
    }

    void theSharedFolderIsOutsideInput()
    {
        QTemporaryDir folder;
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(QStringLiteral("a.json"), "{}");
        write(QStringLiteral("big.json"), QByteArray(fleet::kLargestReport + 1, ' '));
        write(QStringLiteral("notes.txt"), "not a report");
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("a.json")),
                            folder.filePath(QStringLiteral("link.json"))));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("dir.json")));

        const fleet::ReportListing listing = fleet::listReports(folder.path());
        QVERIFY(listing.error.isEmpty());
        QCOMPARE(listing.files.size(), 2);
        QCOMPARE(listing.files[0].name, QStringLiteral("a.json"));
        QCOMPARE(listing.files[0].bytes, QByteArray("{}"));
        QVERIFY(listing.files[0].modified.isValid());
        QCOMPARE(listing.files[1].name, QStringLiteral("big.json"));
        QVERIFY(listing.files[1].bytes.isEmpty());
        QVERIFY(!listing.files[1].problem.isEmpty());
        QCOMPARE(listing.skipped.size(), 2);
        QVERIFY(listing.skipped.join(QLatin1Char('\n')).contains(QStringLiteral("link.json")));
        QVERIFY(listing.skipped.join(QLatin1Char('\n')).contains(QStringLiteral("dir.json")));

        QVERIFY(!fleet::listReports(folder.filePath(QStringLiteral("none"))).error.isEmpty());
    }

    void printableText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("展示机12 4599元") << QStringLiteral("展示机12 4599元");
        QTest::newRow("line break and escape")
            << QStringLiteral("a\n\x1b[2Jb\t") << QStringLiteral("a  [2Jb ");
        QTest::newRow("turned around")
            << QStringLiteral("价\u202e元9954\u202c") << QStringLiteral("价元9954");
        QTest::newRow("isolates and marks")
            << QStringLiteral("\u2066a\u2069\u200fb\u061c") << QStringLiteral("ab");
        QTest::newRow("C1 and separators") << QStringLiteral("a\u0085b\u2028c") << QStringLiteral("a b c");
    }
    void printableText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(fleet::printable(text), shown);
    }

    void aRowsDigestIsItsContent()
    {
        platform::Sheet sheet;
        sheet.header = {QStringLiteral("主机名"), QStringLiteral("价格"), QStringLiteral("备注")};
        sheet.rows = {{2, {QStringLiteral("a"), QStringLiteral("4599"), {}}, {}, {}},
                      {3, {QStringLiteral("b"), QStringLiteral("4599"), {}}, {}, {}}};
        const QString a = follow::rowDigest(sheet, 2);
        QVERIFY(a.startsWith(QLatin1String("sha256:")));
        QVERIFY(a != follow::rowDigest(sheet, 3));
        QVERIFY(follow::rowDigest(sheet, 9).isEmpty());

        // Moved down a row, with an empty column added: the same row.
        platform::Sheet moved = sheet;
        moved.header << QStringLiteral("新列");
        moved.rows = {{5, {QStringLiteral("a"), QStringLiteral("4599"), {}, {}}, {}, {}}};
        QCOMPARE(follow::rowDigest(moved, 5), a);

        // A cell's text moved to the next column is another row.
        platform::Sheet shifted = sheet;
        shifted.rows[0].cells = {QStringLiteral("a"), {}, QStringLiteral("4599")};
        QVERIFY(follow::rowDigest(shifted, 2) != a);
    }
};

QTEST_GUILESS_MAIN(TestFleetReport)
#include "tst_fleetreport.moc"
