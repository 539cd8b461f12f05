// The real sway, headless, with the pictures drawn by its own background program and read back
// from the screen with grim. sway refuses to run as root, so under root it runs as nobody.
#include "TestSupport.h"
#include "core/backends/BackendLoader.h"
#include "core/backends/Wallpaper.h"
#include "core/imaging/ImageExport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

using namespace platform;

namespace {

// Upper bound in milliseconds for the socket and screen polls and for waits on grim and swaymsg;
// the follow run gets a longer 60000 instead.
constexpr int kPatienceMs = 15000;
// Used as both the user and the group id, for the chown of the runtime and home folders and for
// setpriv's --reuid and --regid, only when the test runs as root.
constexpr uint kUnprivilegedUser = 65534;

// Owner gets full access, group and others read and execute, so a process under another user can
// enter a folder and read what is in it; returns false if the permissions cannot be set.
bool makeOpenToAll(const QString& path)
{
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
}

} // namespace

// One sway, started in initTestCase, serves every test through SWAYSOCK and the Wayland socket, so
// outputs and backgrounds set by one test stay for the next.
class TestSway : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void showsEveryPictureAndRunsNothing_data();
    void showsEveryPictureAndRunsNothing();
    void unreadablePictureIsNotReportedAsSet();
    // Last: it adds an output.
    void followDrawsEachOutputAtItsOwnSize();

private:
    QImage screen(const QString& output = {});
    bool swaymsg(const QStringList& arguments);

    // Root of everything the run makes: runtime folder, home, config, pictures and data;
    // QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_base;
    // The XDG_RUNTIME_DIR given to sway, where it creates its sockets; grim and the follow run get
    // it too so they reach the same compositor.
    QString m_runtime;
    // Bare socket name such as wayland-1, found in m_runtime and passed as WAYLAND_DISPLAY.
    QString m_wayland;
    QProcess m_sway;
};

void TestSway::initTestCase()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // Fails at once with the missing tool's name instead of a timeout further on.
    for (const char* tool : {"sway", "swaymsg", "swaybg", "grim"}) {
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    }
    QVERIFY(m_base.isValid());
    QVERIFY(makeOpenToAll(m_base.path())); // the sway user reads the pictures below it
    m_runtime = m_base.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(m_runtime));
    const QString cwd = m_base.filePath(QStringLiteral("cwd"));
    QVERIFY(QDir().mkpath(cwd));
    QFile config(m_base.filePath(QStringLiteral("config")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // No X server is needed, and the solid grey start colour differs from every test colour, so a
    // screen still showing it fails the colour check.
    config.write("xwayland disable\noutput * bg #202020 solid_color\n");
    config.close();
    // sway may read the config as the unprivileged user.
    QVERIFY(makeOpenToAll(config.fileName()));

    QStringList command{QStringLiteral("sway"), QStringLiteral("-c"), config.fileName()};
    // Under root, sway runs through setpriv with the unprivileged ids and no supplementary groups;
    // the runtime and home folders are handed to that user first so it can create its sockets and
    // files there.
    if (::geteuid() == 0) {
        const QByteArray runtime = QFile::encodeName(m_runtime);
        QVERIFY(::chown(runtime.constData(), kUnprivilegedUser, kUnprivilegedUser) == 0);
        QVERIFY(::chown(QFile::encodeName(cwd).constData(), kUnprivilegedUser, kUnprivilegedUser) == 0);
        command = QStringList{QStringLiteral("--reuid=%1").arg(kUnprivilegedUser),
                              QStringLiteral("--regid=%1").arg(kUnprivilegedUser),
                              QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                  command;
        // Gives setpriv --reuid=… --regid=… --clear-groups -- sway -c <config>.
        command.prepend(QStringLiteral("setpriv"));
    }
    // Owner-only access, set after the chown so under root the owner is the sway user.
    QVERIFY(QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // Started from an empty environment so sway inherits no DISPLAY, WAYLAND_DISPLAY or session
    // variables; only PATH is carried over.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), cwd);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    // Headless backend, software renderer and no input devices let sway run with no GPU, seat or
    // monitor.
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    m_sway.setProcessEnvironment(environment);
    m_sway.setWorkingDirectory(cwd);
    // Both streams merged so the socket wait's failure message shows everything sway printed.
    m_sway.setProcessChannelMode(QProcess::MergedChannels);
    m_sway.start(command.front(), command.mid(1));
    QVERIFY(m_sway.waitForStarted());

    QString socket;
    // Polls until both the IPC socket and a Wayland socket exist; QDir::System is needed because
    // sockets are not regular files, and wayland-? matches a single trailing character.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const QDir runtime(m_runtime);
                     const QStringList ipc =
                         runtime.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
                     const QStringList wayland =
                         runtime.entryList({QStringLiteral("wayland-?")}, QDir::System);
                     if (ipc.isEmpty() || wayland.isEmpty()) {
                         return false;
                     }
                     socket = runtime.filePath(ipc.front());
                     m_wayland = wayland.front();
                     return true;
                 },
                 kPatienceMs),
             m_sway.readAll().constData());
    // What a sway session gives the programs in it; the link goes to a data folder the sway user
    // can read.
    qputenv("SWAYSOCK", QFile::encodeName(socket));
    const QString data = m_base.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    // Set in this process, so the follow run, started with systemEnvironment, writes its pictures
    // under m_base, where the last test reads them back.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
}

void TestSway::cleanupTestCase()
{
    // Killed outright; waitForFinished reaps it before its swaybg is dealt with.
    m_sway.kill();
    m_sway.waitForFinished();
    // swaybg was started by sway in a session of its own.
    QProcess::execute(QStringLiteral("pkill"), {QStringLiteral("-KILL"), QStringLiteral("-f"),
                                                QStringLiteral("^swaybg -o \\* -i ") + m_base.path()});
}

// grim writes a PPM to standard output ("-") that is decoded in memory; with a name, -o limits the
// capture to that output. A timeout, a nonzero exit or undecodable data gives a null image, which
// callers treat as not yet shown.
QImage TestSway::screen(const QString& output)
{
    QProcess grim;
    // The system environment plus this sway's runtime folder and socket, so grim captures the
    // headless compositor and not any session it runs in.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_wayland);
    grim.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")};
    if (!output.isEmpty()) {
        arguments = QStringList{QStringLiteral("-o"), output} + arguments;
    }
    grim.start(QStringLiteral("grim"), arguments);
    if (!grim.waitForFinished(kPatienceMs) || grim.exitCode() != 0) {
        return {};
    }
    return QImage::fromData(grim.readAllStandardOutput(), "PPM");
}

// Each name puts shell quoting, substitution or control characters in the path, and each row uses
// its own colour so a picture left from an earlier row cannot pass.
void TestSway::showsEveryPictureAndRunsNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QRgb>("colour");
    // If the path ever went through a shell unquoted, the substitution would create a file whose
    // name starts with PWNED, which the scan at the end looks for.
    QTest::newRow("command in a folder name") << QStringLiteral("shop'$(id>PWNED)'dir/wall.png")
                                              << QStringLiteral("image/png") << qRgb(200, 30, 30);
    QTest::newRow("quotes") << QStringLiteral("it's \"ours\".png") << QStringLiteral("image/png")
                            << qRgb(30, 200, 30);
    QTest::newRow("two spaces") << QStringLiteral("two  spaces.png") << QStringLiteral("image/png")
                                << qRgb(30, 30, 200);
    QTest::newRow("backslashes") << QStringLiteral("back\\slash\\\\\\u0041\\\".png")
                                 << QStringLiteral("image/png") << qRgb(200, 200, 30);
    QTest::newRow("newline") << QStringLiteral("new\nline.png") << QStringLiteral("image/png")
                             << qRgb(30, 200, 200);
    QTest::newRow("Chinese, JPEG") << QStringLiteral("联想 桌面壁纸.jpg") << QStringLiteral("image/jpeg")
                                   << qRgb(200, 30, 200);
    QTest::newRow("substitutions, BMP") << QStringLiteral("$(touch PWNED2)`touch PWNED3`${HOME}$$;,x.bmp")
                                        << QStringLiteral("image/bmp") << qRgb(240, 140, 20);
}

void TestSway::showsEveryPictureAndRunsNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, mime);
    QFETCH(QRgb, colour);
    // The name may hold slashes, so the picture can sit in folders of its own that mkpath creates.
    const QString path = m_base.filePath(QStringLiteral("pictures/") + name);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // Opens every folder from the picture's up to m_base, which initTestCase already opened, so
    // the sway user can reach the file.
    for (QDir folder(QFileInfo(path).absolutePath()); folder.absolutePath() != m_base.path(); folder.cdUp()) {
        QVERIFY(makeOpenToAll(folder.absolutePath()));
    }
    // 16:9 like the output, so that a fitted picture covers the whole screen.
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(colour);
    QCOMPARE(imaging::SaveBitmapAs(picture, path, mime), 0);
    // Readable by others, because the background program may run as the unprivileged user.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));

    ProcessCommands commands;
    const auto backend = makeWallpaperBackend(Desktop::Sway, commands);
    QVERIFY(imaging::ApplyWallpaper(path, backend.get()));

    QImage shown;
    // A tolerance of 8 per channel allows for JPEG loss on the solid fill.
    const auto near = [&](QRgb seen) {
        return std::abs(qRed(seen) - qRed(colour)) <= 8 && std::abs(qGreen(seen) - qGreen(colour)) <= 8 &&
               std::abs(qBlue(seen) - qBlue(colour)) <= 8;
    };
    QVERIFY2(
        QTest::qWaitFor(
            [&] {
                // Samples the centre and a point a tenth of the way in from the top-left corner;
                // polled because the new background can take a while to appear.
                shown = screen();
                return !shown.isNull() && near(shown.pixel(shown.width() / 2, shown.height() / 2)) &&
                       near(shown.pixel(shown.width() / 10, shown.height() / 10));
            },
            kPatienceMs),
        qPrintable(QStringLiteral("the screen shows %1")
                       .arg(shown.isNull() ? 0 : shown.pixel(shown.width() / 2, shown.height() / 2), 0, 16)));

    // Walks all of m_base, hidden and system entries included, to show that nothing in the names
    // was run.
    QDirIterator everything(m_base.path(),
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
    while (everything.hasNext()) {
        everything.next();
        QVERIFY2(!everything.fileName().startsWith(QLatin1String("PWNED")),
                 qPrintable(everything.filePath()));
    }
}

void TestSway::unreadablePictureIsNotReportedAsSet()
{
    // sway itself answers success for a file it cannot open.
    ProcessCommands commands;
    const auto backend = makeWallpaperBackend(Desktop::Sway, commands);
    QVERIFY(!imaging::ApplyWallpaper(m_base.filePath(QStringLiteral("no such picture.png")), backend.get()));
}

// True only for a normal exit with code 0 within the timeout; swaymsg inherits this process's
// SWAYSOCK, so it talks to the test's sway.
bool TestSway::swaymsg(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("swaymsg"), arguments);
    return process.waitForFinished(kPatienceMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void TestSway::followDrawsEachOutputAtItsOwnSize()
{
    // A display machine with two screens of their own sizes, one of them too square for a wallpaper.
    QVERIFY(swaymsg({QStringLiteral("create_output")}));
    QVERIFY(swaymsg({QStringLiteral("output"), QStringLiteral("HEADLESS-1"), QStringLiteral("mode"),
                     QStringLiteral("1920x1200"), QStringLiteral("position"), QStringLiteral("0"),
                     QStringLiteral("0")}));
    // Placed at x 1920, to the right of the first, with a 16:9 mode against the first one's 16:10.
    QVERIFY(swaymsg({QStringLiteral("output"), QStringLiteral("HEADLESS-2"), QStringLiteral("mode"),
                     QStringLiteral("1600x900"), QStringLiteral("position"), QStringLiteral("1920"),
                     QStringLiteral("0")}));
    // One header row and one desktop row whose host name matches --name; the block closes the file
    // before the follow run reads it.
    const QString sheet = m_base.filePath(QStringLiteral("价目表.csv"));
    {
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("类别,主机名,系列,型号,价格\n台式机,展示机,家悦,M500,5999\n");
    }
    QProcess follow;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_wayland);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
    // DISPLAY and the backend override are taken out, and XDG_CURRENT_DESKTOP is set to sway, so
    // the program runs on this compositor with no value from the test's own environment.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("MURELLO_WALLPAPER_BACKEND"));
    follow.setProcessEnvironment(environment);
    follow.start(qEnvironmentVariable("WALLPAPER_BINARY"),
                 {QStringLiteral("follow"), sheet, QStringLiteral("--name"), QStringLiteral("展示机")});
    QVERIFY(follow.waitForFinished(60000));
    const QString said = QString::fromUtf8(follow.readAllStandardOutput() + follow.readAllStandardError());
    QVERIFY2(follow.exitCode() == 0, qPrintable(said));
    // Both output sizes must be reported, in the program's own format.
    QVERIFY2(said.contains(QStringLiteral("（1920×1200、1600×900）")), qPrintable(said));

    // Each screen shows the picture made at its size, pixel for pixel.
    const QDir pictures(qEnvironmentVariable("XDG_DATA_HOME") +
                        QStringLiteral("/murello-wallpaper/follow/pictures"));
    // One picture for each size, each beside its thumbnail.
    const QStringList made = pictures.entryList({QStringLiteral("*.png")}, QDir::Files);
    QCOMPARE(made.size(), 2);
    QCOMPARE(pictures.entryList({QStringLiteral("*.jpg")}, QDir::Files).size(), 2);
    // Returns -1 when the sizes differ, so the caller moves on to the next picture; otherwise it
    // counts sampled pixels, every 7th on both axes, that differ by more than 8 in any channel. At
    // 1920x1200 that is 275 × 172 = 47300 samples.
    const auto differing = [](const QImage& shown, const QImage& picture) {
        if (shown.size() != picture.size()) {
            return -1;
        }
        int count = 0;
        for (int y = 0; y < picture.height(); y += 7) {
            for (int x = 0; x < picture.width(); x += 7) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = picture.pixel(x, y);
                count += std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 ||
                         std::abs(qBlue(a) - qBlue(b)) > 8;
            }
        }
        return count;
    };
    for (const QString& output : {QStringLiteral("HEADLESS-1"), QStringLiteral("HEADLESS-2")}) {
        int seen = -1;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QImage shown = screen(output);
                         for (const QString& name : made) {
                             seen = differing(shown, QImage(pictures.filePath(name)));
                             // The first picture of the same size decides; with no size match the
                             // poll retries, and seen keeps the last count for the failure
                             // message.
                             if (seen >= 0) {
                                 return seen == 0;
                             }
                         }
                         return false;
                     },
                     kPatienceMs),
                 qPrintable(QStringLiteral("%1: %2 pixels differ").arg(output).arg(seen)));
    }
    // Disabled again so the extra output does not stay behind in the shared sway.
    QVERIFY(swaymsg({QStringLiteral("output"), QStringLiteral("HEADLESS-2"), QStringLiteral("disable")}));
}

QTEST_MAIN(TestSway)
#include "tst_sway.moc"
