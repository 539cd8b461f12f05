#include "TestSupport.h"

#include "core/fleet/FleetAlerts.h"
#include "core/fleet/FleetView.h"
#include "core/follow/FleetReport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// A group chat's robot on 127.0.0.1: records every post and answers as it is told.
class Robot {
public:
    enum class Answer { Ok, Refused, ServerError, Silent };

    explicit Robot(Answer answer = Answer::Ok)
        : m_answer(answer)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_sockets.emplace_back(socket);
                auto received = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                    *received += socket->readAll();
                    taken(socket, *received);
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url(const QString& query = QStringLiteral("key=SECRET-KEY-0123")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/cgi-bin/webhook/send?%2")
                        .arg(m_server.serverPort())
                        .arg(query));
    }

    void answerWith(Answer answer) { m_answer = answer; }
    const QList<QByteArray>& posts() const { return m_posts; }
    const QList<QByteArray>& targets() const { return m_targets; }

private:
    void taken(QTcpSocket* socket, const QByteArray& received)
    {
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        qsizetype length = 0;
        for (const QByteArray& line : received.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:")) {
                length = line.mid(15).trimmed().toLongLong();
            }
        }
        if (received.size() < end + 4 + length) {
            return;
        }
        m_targets << received.left(received.indexOf("\r\n"));
        m_posts << received.mid(end + 4, length);
        QByteArray body = R"({"errcode":0,"errmsg":"ok"})";
        QByteArray status = "200 OK";
        switch (m_answer) {
        case Answer::Ok:
            break;
        case Answer::Refused:
            body = R"({"errcode":93000,"errmsg":"invalid webhook url"})";
            break;
        case Answer::ServerError:
            status = "500 Internal Server Error";
            body = "oops";
            break;
        case Answer::Silent:
            return;
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    QList<QByteArray> m_posts;
    QList<QByteArray> m_targets;
    Answer m_answer;
};

QStringList words(QStringView text)
{
    return text.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 12, 18), QTime(hour, minute));
}

fleet::Machine machine(const QString& host, fleet::State state, const QString& detail = {})
{
    fleet::Machine m;
    m.host = host;
    m.group = QStringLiteral("一楼");
    m.state = state;
    m.detail = detail;
    m.seen = at(9, 5);
    return m;
}

fleet::FleetView view(const QDateTime& when, const QList<fleet::Machine>& machines)
{
    fleet::FleetView v;
    v.at = when;
    v.machines = machines;
    return v;
}

QString contentOf(const QByteArray& post)
{
    return QJsonDocument::fromJson(post)
        .object()
        .value(QStringLiteral("text"))
        .toObject()
        .value(QStringLiteral("content"))
        .toString();
}

// Each of a fleet's runs as the command runs them: the memory read, the changes noted, posted, kept.
fleet::Delivery oneRun(const QString& memoryFile, const fleet::FleetView& v, const QUrl& url,
                       fleet::AlertFormat format = fleet::AlertFormat::WeCom,
                       std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    fleet::AlertMemoryReading reading = fleet::loadAlertMemory(memoryFile);
    if (!reading.problem.isEmpty()) {
        qWarning("%s", qPrintable(reading.problem));
    }
    fleet::noteChanges(reading.memory, v);
    const fleet::Delivery delivery = fleet::postAlerts(url, format, reading.memory, v.at, deadline);
    if (fleet::saveAlertMemory(memoryFile, reading.memory) != 0) {
        qWarning("the memory was not saved");
    }
    return delivery;
}

} // namespace

// The fleet's alerts: once when a machine goes wrong, once when it is back, to a robot that may fail.
class TestFleetAlerts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Three runs against a robot: the machines going wrong are told, an unchanged run posts
    // nothing, and their return is told once.
    void threeRunsPostEachChangeOnce()
    {
        QTemporaryDir folder;
        const QString memory = folder.filePath(QStringLiteral("alerts.json"));
        Robot robot;
        const fleet::Delivery first = oneRun(
            memory,
            view(at(9, 30),
                 {machine(QStringLiteral("展示机1"), fleet::State::Shown),
                  machine(QStringLiteral("展示机2"), fleet::State::Lost, QStringLiteral("25 分钟没有报告")),
                  machine(QStringLiteral("展示机3"), fleet::State::Mismatch,
                          QStringLiteral("配置不符：内存 表格 16GB，本机 24GB"))}),
            robot.url());
        QVERIFY2(first.error.isEmpty(), qPrintable(first.error));
        QCOMPARE(first.changes, 2);
        QCOMPARE(robot.posts().size(), 1);
        QCOMPARE(
            contentOf(robot.posts()[0]),
            QStringLiteral("展示机状态变化（12月18日 09:30）\n"
                           "【失联】展示机2 · 一楼：25 分钟没有报告（09:05 起）\n"
                           "【配置不符】展示机3 · 一楼：配置不符：内存 表格 16GB，本机 24GB（09:30 起）"));
        QVERIFY(robot.targets()[0].startsWith("POST /cgi-bin/webhook/send?key=SECRET-KEY-0123 "));

        const fleet::Delivery second = oneRun(
            memory,
            view(at(9, 31),
                 {machine(QStringLiteral("展示机1"), fleet::State::Shown),
                  machine(QStringLiteral("展示机2"), fleet::State::Lost, QStringLiteral("26 分钟没有报告")),
                  machine(QStringLiteral("展示机3"), fleet::State::Mismatch,
                          QStringLiteral("配置不符：内存 表格 16GB，本机 24GB"))}),
            robot.url());
        QCOMPARE(second.messages, 0);
        QCOMPARE(robot.posts().size(), 1);

        const fleet::Delivery third =
            oneRun(memory,
                   view(at(10, 15), {machine(QStringLiteral("展示机1"), fleet::State::Shown),
                                     machine(QStringLiteral("展示机2"), fleet::State::Shown),
                                     machine(QStringLiteral("展示机3"), fleet::State::Pending)}),
                   robot.url());
        QCOMPARE(third.changes, 2);
        QCOMPARE(robot.posts().size(), 2);
        QCOMPARE(contentOf(robot.posts()[1]),
                 QStringLiteral("展示机状态变化（12月18日 10:15）\n"
                                "【恢复】展示机2 · 一楼：已显示（失联 09:05 起，共 1 小时 10 分钟）\n"
                                "【恢复】展示机3 · 一楼：待更新（配置不符 09:30 起，共 45 分钟）"));
    }

    // Which runs tell what, for one machine's states run after run.
    void changesOverRuns_data()
    {
        using fleet::State;
        QTest::addColumn<QList<State>>("states");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("wrong at the first run") << QList<State>{State::Failed} << words(u"失败");
        QTest::newRow("right at the first run")
            << QList<State>{State::Shown, State::Pending} << QStringList{};
        QTest::newRow("wrong, and back")
            << QList<State>{State::Shown, State::Stale, State::Stale, State::Shown} << words(u"未更新 恢复");
        QTest::newRow("from one wrong to another")
            << QList<State>{State::Stale, State::Lost, State::Shown} << words(u"未更新 失联 恢复");
        QTest::newRow("closing time is no recovery")
            << QList<State>{State::Lost, State::Resting, State::Lost} << words(u"失联");
        QTest::newRow("back after closing time")
            << QList<State>{State::Lost, State::Resting, State::Shown} << words(u"失联 恢复");
        QTest::newRow("a damaged report is no news")
            << QList<State>{State::Mismatch, State::Damaged, State::Mismatch} << words(u"配置不符");
        QTest::newRow("no reports read at all")
            << QList<State>{State::Failed, State(-1), State::Failed} << words(u"失败");
    }
    void changesOverRuns()
    {
        QFETCH(QList<fleet::State>, states);
        QFETCH(QStringList, told);
        fleet::AlertMemory memory;
        QStringList seen;
        int minute = 0;
        for (const fleet::State state : states) {
            const fleet::FleetView v =
                int(state) < 0 ? view(at(9, ++minute), {})
                               : view(at(9, ++minute), {machine(QStringLiteral("展示机9"), state)});
            for (const fleet::AlertChange& change : fleet::noteChanges(memory, v)) {
                seen << (change.back() ? QStringLiteral("恢复") : fleet::stateName(change.to));
            }
        }
        QCOMPARE(seen, told);
        QCOMPARE(memory.unsent.size(), told.size());
    }

    // The shapes the robots take, and this program's own list.
    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("wecom") << QStringLiteral("wecom");
        QTest::newRow("dingtalk") << QStringLiteral("DingTalk");
        QTest::newRow("json") << QStringLiteral("json");
    }
    void formats()
    {
        QFETCH(QString, format);
        const std::optional<fleet::AlertFormat> shape = fleet::readAlertFormat(format);
        QVERIFY(shape);
        QTemporaryDir folder;
        Robot robot;
        const fleet::Delivery delivery =
            oneRun(folder.filePath(QStringLiteral("alerts.json")),
                   view(at(9, 30), {machine(QStringLiteral("展示机\u202E2"), fleet::State::Failed,
                                            QStringLiteral("表格读不了\n\x1b[31m"))}),
                   robot.url(), *shape);
        QVERIFY2(delivery.error.isEmpty(), qPrintable(delivery.error));
        QCOMPARE(robot.posts().size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(robot.posts()[0]).object();
        const QString line = QStringLiteral("【失败】展示机2 · 一楼：表格读不了  [31m（09:30 起）");
        if (*shape == fleet::AlertFormat::Json) {
            const QJsonArray changes = body.value(QStringLiteral("changes")).toArray();
            QCOMPARE(changes.size(), 1);
            const QJsonObject change = changes[0].toObject();
            QCOMPARE(change.value(QStringLiteral("host")).toString(), QStringLiteral("展示机2"));
            QCOMPARE(change.value(QStringLiteral("state")).toString(), QStringLiteral("失败"));
            QCOMPARE(change.value(QStringLiteral("stateCode")).toString(), QStringLiteral("failed"));
            QCOMPARE(change.value(QStringLiteral("back")).toBool(), false);
            QCOMPARE(change.value(QStringLiteral("text")).toString(), line);
        } else {
            QCOMPARE(body.value(QStringLiteral("msgtype")).toString(), QStringLiteral("text"));
            QCOMPARE(contentOf(robot.posts()[0]),
                     QStringLiteral("展示机状态变化（12月18日 09:30）\n") + line);
        }
    }
    void anUnknownFormat() { QVERIFY(!fleet::readAlertFormat(u"slack")); }

    // Many changes at once (a shop's network down): within each robot's limit, a few messages,
    // and every change told or counted.
    void manyChangesInFewMessages_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("machines");
        QTest::addColumn<int>("messages");
        QTest::addColumn<bool>("leftOut");
        QTest::newRow("wecom, a few") << QStringLiteral("wecom") << 30 << 2 << false;
        QTest::newRow("wecom, a shop chain") << QStringLiteral("wecom") << 400 << 5 << true;
        QTest::newRow("dingtalk, a shop chain") << QStringLiteral("dingtalk") << 400 << 2 << false;
        QTest::newRow("json, a shop chain") << QStringLiteral("json") << 400 << 2 << false;
        QTest::newRow("json, past its posts") << QStringLiteral("json") << 1200 << 5 << true;
    }
    void manyChangesInFewMessages()
    {
        QFETCH(QString, format);
        QFETCH(int, machines);
        QFETCH(int, messages);
        QFETCH(bool, leftOut);
        const fleet::AlertFormat shape = *fleet::readAlertFormat(format);
        QList<fleet::AlertChange> changes;
        for (int i = 0; i < machines; ++i) {
            changes << fleet::AlertChange{
                QStringLiteral("展示机%1").arg(i), QStringLiteral("%1号店").arg(i % 7), fleet::State::Shown,
                fleet::State::Lost,
                // One of them says far more than a line.
                i == 3 ? QString(3000, QChar(u'长')) : QStringLiteral("25 分钟没有报告"), at(9, 5),
                at(9, 30)};
        }
        const QList<fleet::AlertMessage> posts = fleet::alertMessages(changes, 0, shape, at(9, 30));
        QCOMPARE(posts.size(), messages);
        int told = 0;
        bool sawLeftOut = false;
        for (const fleet::AlertMessage& post : posts) {
            told += post.changes;
            if (shape == fleet::AlertFormat::Json) {
                const QJsonObject body = QJsonDocument::fromJson(post.body).object();
                sawLeftOut = sawLeftOut || body.contains(QStringLiteral("more"));
            } else {
                const QString content = contentOf(post.body);
                QVERIFY2(content.toUtf8().size() <= fleet::textLimit(shape),
                         qPrintable(QString::number(content.toUtf8().size())));
                sawLeftOut = sawLeftOut || content.contains(QStringLiteral("……另有"));
            }
        }
        QCOMPARE(told, machines);
        QCOMPARE(sawLeftOut, leftOut);
    }

    // A post the robot did not take is said, without the key, kept, and posted at the next run.
    void aFailedPostIsKeptForTheNextRun_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("said");
        QTest::newRow("500") << int(Robot::Answer::ServerError) << QStringLiteral("答复 500");
        QTest::newRow("refused by the robot")
            << int(Robot::Answer::Refused) << QStringLiteral("不收：errcode 93000 invalid webhook url");
        QTest::newRow("no answer") << int(Robot::Answer::Silent) << QStringLiteral("1 秒内没有答复");
        QTest::newRow("nobody listening") << -1 << QStringLiteral("连不上");
    }
    void aFailedPostIsKeptForTheNextRun()
    {
        QFETCH(int, answer);
        QFETCH(QString, said);
        QTemporaryDir folder;
        const QString memory = folder.filePath(QStringLiteral("alerts.json"));
        Robot robot(answer < 0 ? Robot::Answer::Ok : Robot::Answer(answer));
        QUrl url = robot.url();
        if (answer < 0) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            url.setPort(closed.serverPort());
        }
        const fleet::FleetView wrong =
            view(at(9, 30), {machine(QStringLiteral("展示机2"), fleet::State::Lost)});
        const fleet::Delivery failed =
            oneRun(memory, wrong, url, fleet::AlertFormat::WeCom, std::chrono::milliseconds(1000));
        QVERIFY2(failed.error.contains(said), qPrintable(failed.error));
        QVERIFY(!failed.error.contains(QStringLiteral("SECRET")));
        QVERIFY(failed.error.contains(QStringLiteral("key=***")));
        QCOMPARE(failed.messages, 0);
        QCOMPARE(fleet::loadAlertMemory(memory).memory.unsent.size(), 1);

        // The next run, with nothing new, posts what was kept.
        robot.answerWith(Robot::Answer::Ok);
        const qsizetype before = robot.posts().size();
        const fleet::Delivery next = oneRun(memory, view(at(9, 31), wrong.machines), robot.url());
        QVERIFY2(next.error.isEmpty(), qPrintable(next.error));
        QCOMPARE(next.changes, 1);
        QCOMPARE(robot.posts().size(), before + 1);
        QVERIFY(contentOf(robot.posts().back()).contains(QStringLiteral("【失联】展示机2")));
        QCOMPARE(fleet::loadAlertMemory(memory).memory.unsent.size(), 0);
    }

    // Any value of an address's query may be its secret.
    void anAddressAsPrinted_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("wecom") << QStringLiteral(
                                      "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=693a91f6-7xxx")
                               << QStringLiteral("https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=***");
        QTest::newRow("dingtalk, signed")
            << QStringLiteral(
                   "https://oapi.dingtalk.com/robot/send?access_token=abc123&timestamp=1&sign=xyz%2B")
            << QStringLiteral("https://oapi.dingtalk.com/robot/send?access_token=***&timestamp=***&sign=***");
        QTest::newRow("a password") << QStringLiteral("http://bot:hunter2@127.0.0.1:8080/hook")
                                    << QStringLiteral("http://127.0.0.1:8080/hook");
    }
    void anAddressAsPrinted()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QCOMPARE(fleet::shownAddress(QUrl(address)), shown);
    }

    // The memory comes back as it was kept; a file that is no memory is said and started afresh.
    void theMemoryBetweenRuns()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("alerts.json"));
        QVERIFY(fleet::loadAlertMemory(path).problem.isEmpty());
        fleet::AlertMemory memory;
        fleet::noteChanges(memory,
                           view(at(9, 30), {machine(QStringLiteral("展示机2"), fleet::State::Lost),
                                            machine(QStringLiteral("展示机3"), fleet::State::Shown)}));
        memory.dropped = 4;
        QCOMPARE(fleet::saveAlertMemory(path, memory), 0);
        const fleet::AlertMemoryReading reading = fleet::loadAlertMemory(path);
        QVERIFY(reading.problem.isEmpty());
        QCOMPARE(reading.memory, memory);

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"machines\": {\"展示机2\": ");
        file.close();
        const fleet::AlertMemoryReading cut = fleet::loadAlertMemory(path);
        QVERIFY(cut.problem.contains(QStringLiteral("已损坏，从头记起")));
        QCOMPARE(cut.memory, fleet::AlertMemory{});
    }

    // fleet --watch: the page written, the change posted, and a clean end at SIGTERM, mid-sleep;
    // the robot's key in no output.
    void theCommandWatchesUntilAskedToStop()
    {
        SKIP_WHERE_CHILDREN_CANNOT_START();
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("reports")));
        follow::MachineReport report;
        report.host = QStringLiteral("展示机5");
        report.status.lastError = QStringLiteral("表格读不了");
        report.reportedAt = QDateTime::currentDateTime();
        report.every = std::chrono::seconds(60);
        QFile file(folder.filePath(QStringLiteral("reports/展示机5.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(follow::reportBytes(report));
        file.close();

        Robot robot;
        const QString page = folder.filePath(QStringLiteral("fleet.html"));
        QProcess fleet;
        // What the fleet remembers goes to the user's data folder by default, not beside the page.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
        fleet.setProcessEnvironment(environment);
        fleet.start(qEnvironmentVariable("WALLPAPER_BINARY"),
                    {QStringLiteral("fleet"), folder.filePath(QStringLiteral("reports")),
                     QStringLiteral("--html"), page, QStringLiteral("--notify"), robot.url().toString(),
                     QStringLiteral("--watch"), QStringLiteral("--every"), QStringLiteral("60")});
        QVERIFY(fleet.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(robot.posts().size(), 1, 30'000);
        QVERIFY(contentOf(robot.posts()[0]).contains(QStringLiteral("【失败】展示机5：表格读不了")));
        QFile written(page);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(written.readAll());
        QVERIFY(html.contains(QStringLiteral("展示机5")));
        QVERIFY(html.contains(QStringLiteral("<meta http-equiv=\"refresh\" content=\"60\">")));

        ::kill(pid_t(fleet.processId()), SIGTERM);
        QVERIFY(fleet.waitForFinished(5000));
        QCOMPARE(fleet.exitStatus(), QProcess::NormalExit);
        QCOMPARE(fleet.exitCode(), 0);
        const QByteArray said = fleet.readAllStandardOutput() + fleet.readAllStandardError();
        QVERIFY2(!said.contains("SECRET"), said.constData());
        QVERIFY2(said.contains("key=***"), said.constData());
        QCOMPARE(robot.posts().size(), 1);
        const QString memories = folder.filePath(QStringLiteral("data/murello-wallpaper/fleet-alerts"));
        const QStringList kept = QDir(memories).entryList({QStringLiteral("*.json")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        const fleet::AlertMemoryReading memory =
            fleet::loadAlertMemory(QDir(memories).filePath(kept.front()));
        QCOMPARE(memory.memory.machines.value(QStringLiteral("展示机5")).state, fleet::State::Failed);
        QVERIFY(memory.memory.unsent.isEmpty());
    }

    // Options that cannot run are said before anything is read or posted.
    void theCommandsWrongOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("said");
        QTest::newRow("a robot of no known form")
            << QStringList{QStringLiteral("--notify"), QStringLiteral("http://127.0.0.1:9/x"),
                           QStringLiteral("--notify-format"), QStringLiteral("slack")}
            << QStringLiteral("--notify-format 要写 wecom、dingtalk 或 json。");
        QTest::newRow("no web address")
            << QStringList{QStringLiteral("--notify"), QStringLiteral("ftp://127.0.0.1/x")}
            << QStringLiteral("--notify 要写 http:// 或 https:// 开头的群机器人地址。");
        QTest::newRow("a memory without a robot")
            << QStringList{QStringLiteral("--notify-state"), QStringLiteral("alerts.json")}
            << QStringLiteral("--notify-format 和 --notify-state 要与 --notify 一起用。");
        QTest::newRow("an interval without watching")
            << QStringList{QStringLiteral("--every"), QStringLiteral("30s")}
            << QStringLiteral("--every 要与 --watch 一起用。");
        QTest::newRow("an interval too short")
            << QStringList{QStringLiteral("--watch"), QStringLiteral("--every"), QStringLiteral("2")}
            << QStringLiteral("--every 要写 30s、5m、1h 这样的间隔或秒数（10 秒到 1 天）。");
    }
    void theCommandsWrongOptions()
    {
        SKIP_WHERE_CHILDREN_CANNOT_START();
        QFETCH(QStringList, options);
        QFETCH(QString, said);
        QTemporaryDir folder;
        const testing::ProgramRun run =
            testing::runWallpaperProgram(QStringList{QStringLiteral("fleet"), folder.path()} + options);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestFleetAlerts)
#include "tst_fleetalerts.moc"
