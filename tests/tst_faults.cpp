// Faults a shop machine meets: no display, desktop tools that hang, fail or are missing, and a long
// day of Previews and Generates in one process.
#include "TestSupport.h"
#include "core/backends/BackendLoader.h"
#include "core/backends/SystemCommands.h"
#include "core/backends/Wallpaper.h"
#include "core/wallpaper/Composer.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookWallpaper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads the VmRSS line of /proc/self/status: for "VmRSS:   12345 kB", mid(6) drops the key,
// trimming and splitting on spaces leaves "12345" first, giving 12345. Returns -1 where the file
// cannot be opened or has no such line.
qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toLongLong();
        }
    }
    return -1;
}

// Counts the entries of /proc/self/fd. It is counted the same way before and after, so only the
// difference between the two counts matters.
qsizetype openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
}

} // namespace

// Each test starts a real process, whether the program itself or a fake tool from
// testing::FakeTools, and bounds how long it may take, what it may keep and what it leaves behind.
class TestFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noDisplayIsSaidClearly_data();
    void noDisplayIsSaidClearly();
    void toolsAreBoundedInTime_data();
    void toolsAreBoundedInTime();
    void hangingWallpaperToolFailsPromptly();
    void floodingToolIsReadWithinABound();
    void timedOutToolTakesWhatItStartedWithIt();
    void wholeApplyEndsByOneDeadline();
    void longDayLeaksNothing();
};

void TestFaults::noDisplayIsSaidClearly_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("said");
    QTest::newRow("no DISPLAY") << QString() << QStringLiteral("DISPLAY is not set");
    QTest::newRow("no X server there")
        << QStringLiteral(":987") << QStringLiteral("Cannot connect to the display :987");
}

// Runs the program named by WALLPAPER_BINARY with no usable display. It must end normally within
// 10 s with exit code 1 and say on stderr both the reason and 图形界面.
void TestFaults::noDisplayIsSaidClearly()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QString, display);
    QFETCH(QString, said);
    const QString binary = qEnvironmentVariable("WALLPAPER_BINARY");
    QVERIFY2(QFileInfo(binary).isExecutable(), "WALLPAPER_BINARY names no program");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // All three variables are removed first, so only the DISPLAY this row sets, if any, decides
    // which display the program tries to reach.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("DISPLAY"));
    if (!display.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), display);
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(binary, {});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString error = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(error.contains(said), qPrintable(error));
    QVERIFY(error.contains(QStringLiteral("图形界面")));
}

void TestFaults::toolsAreBoundedInTime_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("timedOut");
    QTest::newRow("hangs") << QByteArray("exec sleep 30") << true << true;
    QTest::newRow("fails") << QByteArray("exit 3") << true << false;
    // An empty script adds no tool, so the command cannot start at all.
    QTest::newRow("missing") << QByteArray() << false << false;
}

void TestFaults::toolsAreBoundedInTime()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, started);
    QFETCH(bool, timedOut);
    testing::FakeTools tools;
    if (!script.isEmpty()) {
        tools.add(QStringLiteral("murello-fake-tool"), script);
    }
    // The 500 ms limit is far below the 30 s sleep, and the 5 s bound on elapsed time leaves room
    // for process start-up.
    platform::ProcessCommands commands(std::chrono::milliseconds(500));
    QElapsedTimer timer;
    timer.start();
    const platform::CommandResult result = commands.run(QStringLiteral("murello-fake-tool"), {});
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(result.started, started);
    QCOMPARE(result.timedOut, timedOut);
    // None of the three counts as success: a tool that hangs, one that exits with 3, and one that
    // never started.
    QVERIFY(!result.succeeded());
}

// gsettings is replaced by a tool that hangs, so the GNOME backend's apply must report failure
// within 5 s instead of waiting out the 30 s sleep.
void TestFaults::hangingWallpaperToolFailsPromptly()
{
    testing::FakeTools tools;
    tools.add(QStringLiteral("gsettings"), "exec sleep 30");
    platform::ProcessCommands commands(std::chrono::milliseconds(500));
    const auto backend = platform::makeWallpaperBackend(platform::Desktop::Gnome, commands);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!imaging::ApplyWallpaper(QStringLiteral("/tmp/wall.png"), backend.get()));
    QVERIFY(timer.elapsed() < 5000);
}

// Both streams are written without end until the 1.5 s limit. Each captured buffer keeps exactly
// the first 64 KiB, and resident memory grows by less than 8 MiB.
void TestFaults::floodingToolIsReadWithinABound()
{
    testing::FakeTools tools;
    tools.add(QStringLiteral("murello-flood"), "yes 'an endless line of output' & yes 'and of errors' >&2");
    const qint64 memoryBefore = residentKilobytes();
    platform::ProcessCommands commands(std::chrono::milliseconds(1500));
    const platform::CommandResult result = commands.run(QStringLiteral("murello-flood"), {});
    QVERIFY(result.timedOut);
    QVERIFY(result.output.startsWith("an endless line of output\n"));
    QVERIFY(result.errors.startsWith("and of errors\n"));
    QCOMPARE(result.output.size(), 64 * 1024);
    QCOMPARE(result.errors.size(), 64 * 1024);
    // Read all the while, not kept: the process did not grow with what the tool wrote.
    QVERIFY(residentKilobytes() - memoryBefore < 8 * 1024);
}

// The script starts two background sleeps, writes the first one's pid to a file and waits for
// them. Once the run times out, that child must also stop within 5 s, not just the script.
void TestFaults::timedOutToolTakesWhatItStartedWithIt()
{
    testing::FakeTools tools;
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("child"));
    tools.add(QStringLiteral("murello-parent"),
              "sleep 60 & echo $! > '" + QFile::encodeName(pidFile) + "'\nsleep 60 >/dev/null 2>&1 &\nwait");
    platform::ProcessCommands commands(std::chrono::milliseconds(700));
    QVERIFY(commands.run(QStringLiteral("murello-parent"), {}).timedOut);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray child = file.readAll().trimmed();
    QVERIFY(!child.isEmpty());
    // Gone, or a zombie waiting for init to reap it: not running either way.
    QVERIFY(QTest::qWaitFor(
        [&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(child)));
            // In /proc/<pid>/stat the state letter follows the closing parenthesis of the command
            // name, so ") Z " marks a zombie; a file that cannot be opened means the process is
            // gone.
            return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
        },
        5000));
}

// Each gsettings call appends a line to the calls file and then sleeps 0.4 s; list-keys answers
// picture-uri. With a 1 s limit per call and 1 s for the whole apply, two calls end by about 0.8 s
// and the third is cut off at the shared deadline, so the apply fails in under 1.6 s.
void TestFaults::wholeApplyEndsByOneDeadline()
{
    // Each call ends well inside its own limit; together they would take seconds.
    testing::FakeTools tools;
    QTemporaryDir dir;
    const QString calls = dir.filePath(QStringLiteral("calls"));
    tools.add(QStringLiteral("gsettings"),
              "echo called >> '" + QFile::encodeName(calls) +
                  "'\nsleep 0.4\n[ \"$1\" = list-keys ] && echo picture-uri\nexit 0");
    platform::ProcessCommands commands(std::chrono::milliseconds(1000), std::chrono::milliseconds(1000));
    const auto backend = platform::makeWallpaperBackend(platform::Desktop::Gnome, commands);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!imaging::ApplyWallpaper(QStringLiteral("/tmp/wall.png"), backend.get()));
    QVERIFY2(timer.elapsed() < 1600, qPrintable(QString::number(timer.elapsed())));
    QFile file(calls);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Three lines: two finished calls plus the one that started before the deadline.
    QCOMPARE(file.readAll().count("called"), 3); // the third was stopped at the deadline
}

// Alternates desktop and notebook renders through FakeOutputServices. Twenty warm-up rounds come
// first, then 150 measured ones, which must not grow the process by 16 MiB or more, must leave the
// open-descriptor count as it was, and must raise no warnings.
void TestFaults::longDayLeaksNothing()
{
    QTemporaryDir dir;
    testing::FakeOutputServices services;
    services.replaceAnswer = true;
    DesktopWallpaperInfo desktop;
    desktop.productName = QStringLiteral("Murello 家悦 S7");
    desktop.cpu = QStringLiteral("八核处理器");
    NotebookWallpaperInfo notebook;
    notebook.productName = QStringLiteral("Murello 轻风 14");
    const QString preview = dir.filePath(QStringLiteral("wallpapertmp.png"));
    const auto commands = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // The moduli cycle through 6 desktop themes, 8 notebook themes and 55 notebook models,
            // so the measured rounds cover each of them repeatedly.
            desktop.themeIndex = i % 6;
            notebook.themeIndex = i % 8;
            notebook.modelIndex = i % 55;
            // The save answer's second field cycles 1, 2, 3, so each of those choices is taken in
            // turn.
            services.saveAnswer = imaging::SaveDialogAnswer{dir.filePath(QStringLiteral("wall")), 1 + i % 3};
            RenderDesktopWallpaper(services, &desktop, preview);
            RenderNotebookWallpaper(services, &notebook, QString());
        }
    };
    commands(20); // fonts, plugins and the allocator settle
    const qint64 memoryBefore = residentKilobytes();
    const qsizetype descriptorsBefore = openDescriptors();
    commands(150);
    const qint64 growth = residentKilobytes() - memoryBefore;
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps freed blocks in quarantine, so the process grows by what it
    // frees; its leak checker at exit is the test there.
    Q_UNUSED(growth)
#else
    QVERIFY2(growth < 16 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(growth)));
#endif
    // Any file or handle a render opened and did not close would show here as a higher count.
    QCOMPARE(openDescriptors(), descriptorsBefore);
    QVERIFY(services.warnings.isEmpty());
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
