// The backends that talk to a desktop's services over D-Bus, against stand-ins registered on a
// private session bus (the suite runs under dbus-run-session): every call and its typed arguments
// as the service received them.
#include "TestSupport.h"
#include "core/backends/BackendLoader.h"
#include "core/imaging/ImageExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <QDBusConnectionInterface>
#include <QElapsedTimer>

#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace platform;

namespace {

// Each name must reach the service unchanged: quotes, a doubled space, a newline, non-Latin text
// and characters a shell or a split on spaces would change all show up as a mismatch in the logged
// path.
const QStringList kAwkwardNames{
    QStringLiteral("it's \"ours\".png"),
    QStringLiteral("two  spaces and\nnewline.png"),
    QStringLiteral("联想 桌面壁纸.png"),
    QStringLiteral("$(touch pwned)`x`;,\\y.png"),
};

} // namespace

// Cases that start a helper standing in for a desktop's services, point a backend at it, and then
// compare what the helper logged against what the backend was asked to set.
class TestSessionServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void ddeSetsEveryMonitor_data();
    void ddeSetsEveryMonitor();
    void ddeWithoutItsServiceSaysSo();
    void portalIsTheLastResortWhereItAnswers();
    void unknownDesktopWithoutPortalSaysSo();
    void whatDoesNotAnswerIsSaidInTime_data();
    void whatDoesNotAnswerIsSaidInTime();
    void aBusThatNeverGreetsIsNotWaitedFor();

private:
    bool startServices(const QString& kind, const QStringList& monitors = {});
    QList<QJsonObject> calls(const QString& member) const;
    QString picture(const QString& name);

    // Holds the pictures, the call logs and the socket of the last case; all of it is removed once
    // the suite ends.
    QTemporaryDir m_dir;
    QString m_log;
    // The helper process of the current case, or null where the case started none.
    std::unique_ptr<QProcess> m_services;
};

void TestSessionServices::initTestCase()
{
    // Every case talks to the session bus this names, so without it nothing below can run.
    QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "run this under dbus-run-session");
    QVERIFY(m_dir.isValid());
}

void TestSessionServices::init()
{
    // The counter outlives each case, so every case logs to a file of its own, such as
    // calls-1.jsonl and then calls-2.jsonl, and never counts a call made to an earlier case's
    // helper.
    static int round = 0;
    m_log = m_dir.filePath(QStringLiteral("calls-%1.jsonl").arg(++round));
    QFile::remove(m_log);
}

void TestSessionServices::cleanup()
{
    // Killed and waited for, so the helper has exited before the next case starts one under the
    // same service names.
    if (m_services) {
        m_services->kill();
        m_services->waitForFinished();
        m_services.reset();
    }
}

bool TestSessionServices::startServices(const QString& kind, const QStringList& monitors)
{
    // The helper takes the log path, the kind of service to register and any monitor names as its
    // arguments.
    m_services = std::make_unique<QProcess>();
    m_services->start(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/helpers/fake_session_services"),
                      QStringList{m_log, kind} + monitors);
    // Ready only if the helper prints something within 10 s and that output begins with "ready";
    // silence or any other first output gives false.
    return m_services->waitForReadyRead(10000) && m_services->readAll().startsWith("ready");
}

QList<QJsonObject> TestSessionServices::calls(const QString& member) const
{
    QFile log(m_log);
    QList<QJsonObject> found;
    if (!log.open(QIODevice::ReadOnly)) {
        return found;
    }
    // One JSON object per line, in the order the helper logged them. A line that does not parse,
    // such as the empty one after the last newline, gives an empty object whose member never
    // matches.
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject call = QJsonDocument::fromJson(line).object();
        if (call.value(QStringLiteral("member")).toString() == member) {
            found << call;
        }
    }
    return found;
}

QString TestSessionServices::picture(const QString& name)
{
    const QString path = m_dir.filePath(name);
    QImage image(16, 9, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // A 16×9 PNG saved under the given name; an empty string if saving fails, which each caller
    // checks before using the path.
    return imaging::SaveBitmapAs(image, path, u"image/png") == imaging::SaveOk ? path : QString();
}

void TestSessionServices::ddeSetsEveryMonitor_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("service");
    // One helper kind for each name the appearance service has had; the same backend must work
    // with whichever of them is registered.
    QTest::newRow("newer releases") << QStringLiteral("dde-new")
                                    << QStringLiteral("org.deepin.dde.Appearance1");
    QTest::newRow("older releases") << QStringLiteral("dde-old")
                                    << QStringLiteral("com.deepin.daemon.Appearance");
}

void TestSessionServices::ddeSetsEveryMonitor()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QString, kind);
    QFETCH(QString, service);
    const QStringList monitors{QStringLiteral("eDP-1"), QStringLiteral("HDMI-1")};
    QVERIFY(startServices(kind, monitors));
    ProcessCommands commands;
    const auto backend = makeWallpaperBackend(Desktop::Dde, commands);
    QStringList expected;
    for (const QString& name : kAwkwardNames) {
        const QString path = picture(name);
        QVERIFY(!path.isEmpty());
        QVERIFY2(backend->setWallpaper(path), qPrintable(backend->failureReason()));
        // For each picture, one call per monitor in monitor order, written as "monitor|path", for
        // example "eDP-1|<dir>/it's \"ours\".png".
        for (const QString& monitor : monitors) {
            expected << monitor + QLatin1Char('|') + path;
        }
    }
    QStringList received;
    for (const QJsonObject& call : calls(QStringLiteral("SetMonitorBackground"))) {
        QCOMPARE(call.value(QStringLiteral("signature")).toString(), QStringLiteral("ss"));
        QCOMPARE(call.value(QStringLiteral("interface")).toString(), service);
        // The object path is the service name with dots turned into slashes, for example
        // "org.deepin.dde.Appearance1" becomes "/org/deepin/dde/Appearance1".
        QCOMPARE(call.value(QStringLiteral("path")).toString(),
                 QLatin1Char('/') + QString(service).replace(QLatin1Char('.'), QLatin1Char('/')));
        const QJsonArray arguments = call.value(QStringLiteral("arguments")).toArray();
        received << arguments.at(0).toString() + QLatin1Char('|') + arguments.at(1).toString();
    }
    // Comparing the whole list catches a missing call, an extra call or calls made out of order.
    QCOMPARE(received, expected);
}

void TestSessionServices::ddeWithoutItsServiceSaysSo()
{
    // No helper is started, so nothing on the bus answers for the service.
    ProcessCommands commands;
    const auto backend = makeWallpaperBackend(Desktop::Dde, commands);
    QVERIFY(!backend->setWallpaper(picture(QStringLiteral("wall.png"))));
    QCOMPARE(backend->failureReason(), QStringLiteral("深度桌面的外观服务没有运行"));
}

void TestSessionServices::portalIsTheLastResortWhereItAnswers()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QVERIFY(startServices(QStringLiteral("portal")));
    ProcessCommands commands;
    QProcessEnvironment session; // a desktop we do not know, with no X server
    // Only this variable is set, so the backend chosen for the session is the portal's.
    session.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("Unheard-of"));
    QString error;
    const auto backend = sessionWallpaperBackend(session, commands, &error);
    QVERIFY(backend);
    for (const QString& name : kAwkwardNames) {
        const QString path = picture(name);
        QVERIFY2(backend->setWallpaper(path), qPrintable(backend->failureReason()));
        // The last logged call is the one this picture just caused.
        const QJsonObject call = calls(QStringLiteral("SetWallpaperURI")).back();
        QCOMPARE(call.value(QStringLiteral("interface")).toString(),
                 QStringLiteral("org.freedesktop.portal.Wallpaper"));
        QCOMPARE(call.value(QStringLiteral("signature")).toString(), QStringLiteral("ssa{sv}"));
        const QJsonArray arguments = call.value(QStringLiteral("arguments")).toArray();
        // Strict parsing rejects a URI that is not properly encoded, and the comparison on the
        // next line proves that the newline and quote names survive the round trip.
        const QUrl uri(arguments.at(1).toString(), QUrl::StrictMode);
        QVERIFY(uri.isLocalFile());
        QCOMPARE(uri.toLocalFile(), path);
        const QJsonObject options = arguments.at(2).toObject();
        QCOMPARE(options.value(QStringLiteral("set-on")).toString(), QStringLiteral("background"));
        // The default of true makes a missing option fail the check instead of passing as false.
        QCOMPARE(options.value(QStringLiteral("show-preview")).toBool(true), false);
    }
    // As the program does it: on a thread of its own, where the portal's answer must reach it too.
    const QString path = picture(QStringLiteral("from a thread.png"));
    // Both the backend and its ProcessCommands are made on the new thread; get() waits for that
    // thread to finish.
    std::future<bool> set = std::async(std::launch::async, [&] {
        ProcessCommands own;
        QString ignored;
        return sessionWallpaperBackend(session, own, &ignored)->setWallpaper(path);
    });
    QVERIFY(set.get());
    QCOMPARE(QUrl(calls(QStringLiteral("SetWallpaperURI"))
                      .back()
                      .value(QStringLiteral("arguments"))
                      .toArray()
                      .at(1)
                      .toString())
                 .toLocalFile(),
             path);
}

void TestSessionServices::unknownDesktopWithoutPortalSaysSo()
{
    ProcessCommands commands;
    QString error;
    // An empty environment names no desktop, and no helper answers as the portal. A backend is
    // still returned, and it fails when used.
    const auto backend = sessionWallpaperBackend(QProcessEnvironment(), commands, &error);
    QVERIFY(backend);
    QVERIFY(!backend->setWallpaper(picture(QStringLiteral("wall.png"))));
    QCOMPARE(backend->failureReason(), QStringLiteral("没有识别出当前的桌面环境"));
}

// With one deadline for the whole apply, a service or a bus that does not answer ends it in time,
// and the reason says which did not answer, never that it is not running.
void TestSessionServices::whatDoesNotAnswerIsSaidInTime_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("freezeTheBus");
    QTest::addColumn<QString>("said");
    QTest::newRow("a Display service that hangs")
        << QStringLiteral("dde-silent-display") << false << QStringLiteral("深度桌面的显示服务没有应答");
    QTest::newRow("a bus frozen after connecting")
        << QStringLiteral("dde-new") << true << QStringLiteral("会话总线（D-Bus）没有应答");
    QTest::newRow("a portal answered for by another program")
        << QStringLiteral("portal-impostor") << false << QStringLiteral("桌面门户没有回应");
}

void TestSessionServices::whatDoesNotAnswerIsSaidInTime()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QString, kind);
    QFETCH(bool, freezeTheBus);
    QFETCH(QString, said);
    QVERIFY(startServices(kind, {QStringLiteral("eDP-1")}));
    const QString path = picture(QStringLiteral("wall.png"));
    // The bus daemon itself answers for its name with its process.
    const uint daemon =
        QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.freedesktop.DBus")).value();
    // Anything above 1 keeps the signal away from init, and away from kill's meaning of 0 as the
    // whole process group.
    QVERIFY(daemon > 1);
    if (freezeTheBus) {
        // The test's own connection is already made, so only what happens after this moment meets
        // the frozen daemon.
        QVERIFY(::kill(pid_t(daemon), SIGSTOP) == 0);
    }
    // Resumes the daemon on any exit, including a failed check, because otherwise the rest of the
    // suite and the session's bus would stay frozen.
    const auto thaw = qScopeGuard([&] {
        if (freezeTheBus) {
            ::kill(pid_t(daemon), SIGCONT);
        }
    });
    using namespace std::chrono_literals;
    ProcessCommands commands(400ms, 1500ms);
    const auto backend = makeWallpaperBackend(
        kind.startsWith(QLatin1String("portal")) ? Desktop::Portal : Desktop::Dde, commands);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!backend->setWallpaper(path));
    // Whatever did not answer, the whole apply has to give up in under 2500 ms; on failure the
    // message shows the milliseconds it took.
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(backend->failureReason(), said);
}

// A socket that takes connections and never reads from them: Qt's connection to it would wait
// without end, so it is not made.
void TestSessionServices::aBusThatNeverGreetsIsNotWaitedFor()
{
    const QByteArray socketPath = QFile::encodeName(m_dir.filePath(QStringLiteral("silent-bus")));
    const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(silent >= 0);
    const auto closeIt = qScopeGuard([silent] { ::close(silent); });
    // Zeroed first, so the path copied in below ends in a NUL.
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::memcpy(where.sun_path, socketPath.constData(), size_t(socketPath.size()));
    QVERIFY(::bind(silent, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0);
    // The kernel queues up to 8 connections, but nothing here reads them, so a client's greeting
    // gets no answer.
    QVERIFY(::listen(silent, 8) == 0);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!busGreets("unix:path=" + socketPath, QDeadlineTimer(300)));
    // The 300 ms deadline has to hold well within 1500 ms measured on the clock.
    QVERIFY(clock.elapsed() < 1500);
    // The test's own bus answers; a bus that is not there is left for Qt to report.
    QVERIFY(busGreets(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QDeadlineTimer(5000)));
    // True here means that busGreets does not hold back a missing socket.
    QVERIFY(busGreets("unix:path=" + QFile::encodeName(m_dir.filePath(QStringLiteral("none"))),
                      QDeadlineTimer(300)));
}

QTEST_GUILESS_MAIN(TestSessionServices)
#include "tst_sessionservices.moc"
