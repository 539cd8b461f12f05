// XFCE's own settings store (xfconfd on a private session bus) for the wallpaper of each monitor.
#include "TestSupport.h"
#include "core/backends/BackendLoader.h"
#include "core/backends/SystemCommands.h"
#include "core/backends/WallpaperBackend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace platform;

namespace {

QString backdropKey(const QString& monitor, int workspace, const char* key)
{
    // For monitor "eDP-1", workspace 0 and key "last-image" this gives
    // /backdrop/screen0/monitoreDP-1/workspace0/last-image.
    return QStringLiteral("/backdrop/screen0/monitor%1/workspace%2/%3")
        .arg(monitor)
        .arg(workspace)
        .arg(QLatin1String(key));
}

} // namespace

class TestXfce : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void eachMonitorGetsItsOwnPicture();
    void whatItShowsIsReadBack();

private:
    // xfconf-query's answer; nothing when it failed.
    std::optional<QString> query(const QStringList& arguments);

    QTemporaryDir m_config;
    // The last monitor is named only by a number. It comes after the named ones, and the first,
    // HDMI-1, is the one that gets two workspaces.
    QStringList m_monitors{QStringLiteral("HDMI-1"), QStringLiteral("eDP-1"), QStringLiteral("0")};
};

void TestXfce::initTestCase()
{
    // A private session bus is needed because the test writes to the settings store and changes
    // the bus's activation environment.
    QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "run this under dbus-run-session");
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xfconf-query")).isEmpty());
    // The settings daemon the bus starts keeps them in this test's own folder.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    update << QVariant::fromValue(
        QMap<QString, QString>{{QStringLiteral("XDG_CONFIG_HOME"), m_config.path()}});
    // Only services the bus starts after this call see the new XDG_CONFIG_HOME, so this must
    // happen before the first xfconf-query starts the settings daemon.
    const QDBusMessage answer = QDBusConnection::sessionBus().call(update);
    QVERIFY2(answer.type() == QDBusMessage::ReplyMessage, qPrintable(answer.errorMessage()));
}

void TestXfce::init()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // What xfdesktop makes for each monitor it has seen: two workspaces on the first.
    query({QStringLiteral("-p"), QStringLiteral("/backdrop"), QStringLiteral("-r"), QStringLiteral("-R")});
    for (const QString& monitor : m_monitors) {
        // The first monitor gets workspaces 0 and 1, the others only 0; -n creates each property
        // with the string type.
        for (int workspace = 0; workspace < (monitor == m_monitors.front() ? 2 : 1); ++workspace) {
            QVERIFY(
                query({QStringLiteral("-p"), backdropKey(monitor, workspace, "last-image"),
                       QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string"),
                       QStringLiteral("-s"), QStringLiteral("/usr/share/backgrounds/xfce/xfce-shapes.svg")}));
        }
    }
}

std::optional<QString> TestXfce::query(const QStringList& arguments)
{
    QProcess xfconf;
    xfconf.start(QStringLiteral("xfconf-query"),
                 QStringList{QStringLiteral("-c"), QStringLiteral("xfce4-desktop")} + arguments);
    // A process that fails to start or runs past 15 seconds makes waitForFinished return false;
    // that, or a non-zero exit, gives nothing.
    if (!xfconf.waitForFinished(15000) || xfconf.exitCode() != 0) {
        return std::nullopt;
    }
    // Trimmed so the newline xfconf-query prints does not take part in comparisons.
    return QString::fromUtf8(xfconf.readAllStandardOutput()).trimmed();
}

void TestXfce::eachMonitorGetsItsOwnPicture()
{
    ProcessCommands commands;
    const auto backend = makeWallpaperBackend(Desktop::Xfce, commands);
    QVERIFY(backend->setsPerMonitor());
    QVERIFY2(
        backend->setMonitorWallpapers({{QStringLiteral("HDMI-1"), QStringLiteral("/pictures/large.png")},
                                       {QStringLiteral("eDP-1"), QStringLiteral("/pictures/small.png")}}),
        qPrintable(backend->failureReason()));
    QCOMPARE(query({QStringLiteral("-p"), backdropKey(QStringLiteral("HDMI-1"), 0, "last-image")}),
             QStringLiteral("/pictures/large.png"));
    // Every workspace of a monitor gets that monitor's picture, not just the first.
    QCOMPARE(query({QStringLiteral("-p"), backdropKey(QStringLiteral("HDMI-1"), 1, "last-image")}),
             QStringLiteral("/pictures/large.png"));
    QCOMPARE(query({QStringLiteral("-p"), backdropKey(QStringLiteral("eDP-1"), 0, "last-image")}),
             QStringLiteral("/pictures/small.png"));
    // A monitor known by its number only gets the first, the largest.
    QCOMPARE(query({QStringLiteral("-p"), backdropKey(QStringLiteral("0"), 0, "last-image")}),
             QStringLiteral("/pictures/large.png"));
    // Fitted, its shape kept.
    QCOMPARE(query({QStringLiteral("-p"), backdropKey(QStringLiteral("eDP-1"), 0, "image-style")}),
             QStringLiteral("4"));
}

void TestXfce::whatItShowsIsReadBack()
{
    ProcessCommands commands;
    const auto backend = makeWallpaperBackend(Desktop::Xfce, commands);
    QVERIFY(backend->setWallpaper(QStringLiteral("/pictures/ours.png")));
    std::optional<QStringList> shown = backend->shownWallpapers();
    QVERIFY(shown);
    // Four last-image keys were made in init (two for HDMI-1, one each for eDP-1 and 0), and
    // setWallpaper puts the one picture on each.
    QCOMPARE(shown->size(), 4);
    QCOMPARE(shown->count(QStringLiteral("/pictures/ours.png")), 4);

    // Someone picks another for one monitor: seen.
    QVERIFY(query({QStringLiteral("-p"), backdropKey(QStringLiteral("eDP-1"), 0, "last-image"),
                   QStringLiteral("-s"), QStringLiteral("/home/someone/cat.jpg")}));
    shown = backend->shownWallpapers();
    QVERIFY(shown);
    QVERIFY(shown->contains(QStringLiteral("/home/someone/cat.jpg")));
}

QTEST_GUILESS_MAIN(TestXfce)
#include "tst_xfce.moc"
