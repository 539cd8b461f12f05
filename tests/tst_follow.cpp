// A display machine following the shop's sheet: the real program under a real X server draws this
// machine's row at the screen's size and sets it in the desktop's real settings store (GNOME's
// keys, kept in a key file); a row it cannot draw leaves the wallpaper as it was and says why.
#include "DavServer.h"
#include "TestSupport.h"
#include "core/backends/BackendLoader.h"
#include "core/backends/SystemCommands.h"
#include "core/follow/FileLock.h"
#include "core/follow/FleetReport.h"
#include "core/follow/FollowWatch.h"
#include "core/follow/FollowedRow.h"
#include "core/history/PriceHistory.h"
#include "core/sheet/Sheet.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <optional>
#include <sys/mount.h>

#include <sys/stat.h>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The report a machine wrote into folder, read as the fleet reads it.
std::optional<follow::MachineReport> reportIn(const QString& folder, const QString& host)
{
    const QByteArray bytes = bytesOf(QDir(folder).filePath(host + QStringLiteral(".json")));
    if (bytes.size() >= follow::kLargestReportBytes) {
        qWarning("a report of %lld bytes", qint64(bytes.size()));
        return std::nullopt;
    }
    return follow::parseReport(bytes).report;
}

// A desktop with a picture on each monitor, which says it shows what it was last given, or what a
// test says it shows.
class MonitorsBackend : public platform::WallpaperBackend {
public:
    std::optional<QStringList> shown;
    platform::Desktop desktop() const override { return platform::Desktop::X11; }
    bool setWallpaper(const QString& path) override
    {
        shown = QStringList{path};
        return true;
    }
    bool setsPerMonitor() const override { return true; }
    bool setMonitorWallpapers(const std::vector<platform::MonitorPicture>& pictures) override
    {
        shown = QStringList();
        for (const platform::MonitorPicture& picture : pictures) {
            shown->append(picture.path);
        }
        return true;
    }
    std::optional<QStringList> shownWallpapers() override { return shown; }
};

} // namespace

class TestFollow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void drawsThisMachinesRowAtTheScreensSize_data();
    void drawsThisMachinesRowAtTheScreensSize();
    void aRowItCannotDrawLeavesTheWallpaper_data();
    void aRowItCannotDrawLeavesTheWallpaper();
    void withoutADesktopItSaysSo();
    void watchingKeepsTheWallpaperCurrent();
    void theAutostartEntryStartsTheSameCommand();
    void theShopSeesEveryMachine();
    void aChainSeesEveryMachineOnItsWebServer();
    void aSheetOnAWebServer_data();
    void aSheetOnAWebServer();
    void anUnchangedWebSheetCostsNoDrawing();
    void theShopsCatalogBesideTheSheet();
    void aWallpaperChangedAwayIsPutBack_data();
    void aWallpaperChangedAwayIsPutBack();
    void killedWhileDrawingItLeavesAWholePicture();
    void aDayOnTheShopFloor();
    void intervalsAreReadOrRefused_data();
    void intervalsAreReadOrRefused();
    void aSheetThatIsNoFileIsRefused_data();
    void aSheetThatIsNoFileIsRefused();
    void aSheetBeingWrittenIsReadWhole();
    void aRefusedWebSheetIsSaidOnceAndLetGo();
    void aPasswordInTheSheetsAddressIsKeptPrivate();
    void aWorkbooksSheetIsChosen();
    void aSlowFetchRunsNoCheckInsideAnother();
    void anAutostartEntryIsTriedBeforeItIsInstalled_data();
    void anAutostartEntryIsTriedBeforeItIsInstalled();
    void twoRunsAtOnceKeepThePictureThatIsSet();
    void everyRunWaitsForAnothersDrawing_data();
    void everyRunWaitsForAnothersDrawing();
    void aFolderThatCannotBeWrittenIsSaid_data();
    void aFolderThatCannotBeWrittenIsSaid();
    void aCardForAnotherMachineIsSaidOrRefused();
    void aWatchReadsTheHardwareAgainHourly();
    void eachReportSaysWhatIsOnTheScreen_data();
    void eachReportSaysWhatIsOnTheScreen();
    void aReportThatCannotBeWrittenIsSaid();
    void aReportOfTwo4KMonitorsStaysSmall();

private:
    struct Run {
        int status = -1;
        QString output;
        QString errors;
    };
    Run follow(const QStringList& arguments, bool display = true) const;
    // The real program's environment here: this test's own home, GNOME's keys in a key file.
    QProcessEnvironment environment() const;
    // The program following with --watch, started.
    void startWatching(QProcess& watcher, const QStringList& arguments) const;
    // The picture GNOME's settings name now for the desktop, or for the lock screen, as a path.
    QString shownPicture(const char* schema = "org.gnome.desktop.background") const;
    QString
    writeSheet(const QString& rows,
               const QString& header = QStringLiteral("类别,主机名,系列,型号,价格,原价,促销价,促销语")) const;
    // GNOME's settings in this test's key file: what gsettings says.
    QString gsettings(const QStringList& arguments) const;
    // Someone else picks the desktop's picture.
    void setShownPicture(const QString& path) const;
    // What this machine's status says, read the way follow --status reads it.
    std::optional<follow::FollowStatus> status() const;

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_runtime;  // the session's runtime folder, where a test gives one
    QString m_hardware; // the fixture tree the program reads this machine's hardware from, where given
};

void TestFollow::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_runtime.clear();
    m_hardware.clear();
}

QProcessEnvironment TestFollow::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("MURELLO_WALLPAPER_BACKEND"));
    if (!m_runtime.isEmpty()) {
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    }
    environment.remove(QStringLiteral("MURELLO_HARDWARE_ROOT"));
    if (!m_hardware.isEmpty()) {
        environment.insert(QStringLiteral("MURELLO_HARDWARE_ROOT"), m_hardware);
    }
    return environment;
}

void TestFollow::startWatching(QProcess& watcher, const QStringList& arguments) const
{
    watcher.setProcessEnvironment(environment());
    watcher.start(qEnvironmentVariable("WALLPAPER_BINARY"),
                  QStringList{QStringLiteral("follow")} + arguments + QStringList{QStringLiteral("--watch")});
}

TestFollow::Run TestFollow::follow(const QStringList& arguments, bool display) const
{
    QProcess process;
    QProcessEnvironment environment = this->environment();
    if (!display) {
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_home->path());
    process.start(qEnvironmentVariable("WALLPAPER_BINARY"),
                  QStringList{QStringLiteral("follow")} + arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString TestFollow::gsettings(const QStringList& arguments) const
{
    QProcess gsettings;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    gsettings.setProcessEnvironment(environment);
    gsettings.start(QStringLiteral("gsettings"), arguments);
    gsettings.waitForFinished();
    return QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
}

QString TestFollow::shownPicture(const char* schema) const
{
    QString uri = gsettings({QStringLiteral("get"), QLatin1String(schema), QStringLiteral("picture-uri")});
    uri = uri.mid(1, uri.size() - 2); // the quotes of a GVariant string
    return uri.isEmpty() ? QString() : QUrl(uri).toLocalFile();
}

void TestFollow::setShownPicture(const QString& path) const
{
    gsettings({QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
               QStringLiteral("picture-uri"), QUrl::fromLocalFile(path).toString()});
}

std::optional<follow::FollowStatus> TestFollow::status() const
{
    return follow::loadStatus(m_home->filePath(QStringLiteral("data/murello-wallpaper/follow")));
}

QString TestFollow::writeSheet(const QString& rows, const QString& header) const
{
    const QString path = m_home->filePath(QStringLiteral("价目表.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write((header + QLatin1Char('\n') + rows).toUtf8());
    // Saved a while before, as a shop's sheet usually is: read at once, without waiting for it to
    // stand still.
    file.flush();
    file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    return path;
}

void TestFollow::drawsThisMachinesRowAtTheScreensSize_data()
{
    QTest::addColumn<QString>("host"); // the 主机名 cell of the second row
    QTest::addColumn<QStringList>("arguments");
    const QString me = QSysInfo::machineHostName();
    QTest::newRow("by this machine's name, as written otherwise")
        << QStringLiteral("  %1 ").arg(me.toUpper()) << QStringList();
    QTest::newRow("by another name") << QStringLiteral("展示机-07")
                                     << QStringList{QStringLiteral("--name"), QStringLiteral("展示机-07")};
    QTest::newRow("by its row") << QStringLiteral("whatever")
                                << QStringList{QStringLiteral("--row"), QStringLiteral("3")};
}

void TestFollow::drawsThisMachinesRowAtTheScreensSize()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QString, host);
    QFETCH(QStringList, arguments);
    const QString sheet = writeSheet(QStringLiteral("台式机,not-this-one,家悦,M300,3999,,,\n"
                                                    "台式机,%1,家悦,M500,5999,6499,4599,限时特惠\n")
                                         .arg(host));
    const Run run = follow(QStringList{sheet} + arguments);
    QCOMPARE(run.status, 0);
    // Without a price history the crossed-out price is drawn, and said to be unchecked.
    const QStringList lines = run.output.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("已设为壁纸：第 3 行，家悦 M500，4599元（2560×1440）"));
    QVERIFY2(lines[1].startsWith(QStringLiteral("划线价 6499 元无法核对：")) &&
                 lines[1].endsWith(QStringLiteral(" 没有成交或标价记录，之前也没有成交记录")),
             qPrintable(lines[1]));
    QCOMPARE(lines[2], QString());
    const QString shown = shownPicture();
    QVERIFY2(shown.startsWith(m_home->filePath(QStringLiteral("data/murello-wallpaper/follow/pictures/"))),
             qPrintable(shown));
    QCOMPARE(QImage(shown).size(), QSize(2560, 1440));
    QCOMPARE(shownPicture("org.gnome.desktop.screensaver"), shown); // the lock screen too

    // Pixel for pixel what the batch makes of the row at that size, price card and all.
    QTemporaryDir reference;
    QProcess batch;
    batch.setProcessEnvironment(environment());
    batch.start(qEnvironmentVariable("WALLPAPER_BINARY"),
                {QStringLiteral("batch"), sheet, QStringLiteral("--out"),
                 reference.filePath(QStringLiteral("out")), QStringLiteral("--size"),
                 QStringLiteral("2560x1440"), QStringLiteral("--jobs"), QStringLiteral("1")});
    QVERIFY(batch.waitForFinished(60000) && batch.exitCode() == 0);
    QCOMPARE(QImage(shown), QImage(reference.filePath(QStringLiteral("out/家悦 M500.png"))));

    const Run status = follow({QStringLiteral("--status")});
    QCOMPARE(status.status, 0);
    QVERIFY2(status.output.startsWith(QStringLiteral("显示：第 3 行，家悦 M500，4599元（促销中）\n")),
             qPrintable(status.output));
    QVERIFY(status.output.contains(QStringLiteral("壁纸文件：") + shown));
    QVERIFY(status.output.contains(QStringLiteral("上次错误：（没有）")));
}

void TestFollow::aRowItCannotDrawLeavesTheWallpaper_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    const QString me = QSysInfo::machineHostName();
    QTest::newRow("no row of this name")
        << QStringLiteral("台式机,other,家悦,M500,5999,,,\n") << QStringList()
        << QStringLiteral("表格里没有主机名是“%1”的行").arg(me);
    QTest::newRow("two rows of this name")
        << QStringLiteral("台式机,%1,家悦,M500,5999,,,\n台式机,%2,家悦,M700,6999,,,\n").arg(me, me.toUpper())
        << QStringList() << QStringLiteral("第 2、3 行的主机名都是“%1”，不知道画哪一行").arg(me);
    QTest::newRow("a row it cannot draw as written")
        << QStringLiteral("台式机,%1,家悦,M500,5999,4999,,\n").arg(me) << QStringList()
        << QStringLiteral(
               "这一行不能生成壁纸：第 2 行，原价：原价 4999 元不高于现价 5999 元，不能标为划线价");
    QTest::newRow("a crossed-out price it cannot check, strictly")
        << QStringLiteral("台式机,%1,家悦,M500,5999,6499,4599,\n").arg(me)
        << QStringList{QStringLiteral("--strict"), QStringLiteral("--at"), QStringLiteral("2026-12-20 10:00")}
        << QStringLiteral(
               "这一行不能生成壁纸：第 2 行：划线价 6499 元无法核对：12月13日至20日 没有成交或标价记录，"
               "之前也没有成交记录；严格核对时不画无法核对的划线价，请写明划线价说明（如 厂商建议零售价）"
               "或导入成交记录");
    QTest::newRow("no such row") << QStringLiteral("台式机,%1,家悦,M500,5999,,,\n").arg(me)
                                 << QStringList{QStringLiteral("--row"), QStringLiteral("9")}
                                 << QStringLiteral("表格里没有第 9 行");
}

void TestFollow::aRowItCannotDrawLeavesTheWallpaper()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QString, rows);
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    // First a good row, then the sheet as it now reads.
    const QString sheet = writeSheet(QStringLiteral("台式机,good,家悦,M300,3999,,,\n"));
    QCOMPARE(follow({sheet, QStringLiteral("--name"), QStringLiteral("good")}).status, 0);
    const QString before = shownPicture();
    QVERIFY(QFileInfo::exists(before));

    writeSheet(rows);
    const Run run = follow(QStringList{sheet} + arguments);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.errors, said + QLatin1Char('\n'));
    QCOMPARE(shownPicture(), before);
    QVERIFY(QFileInfo::exists(before));
    const Run status = follow({QStringLiteral("--status")});
    QVERIFY2(status.output.startsWith(QStringLiteral("显示：第 2 行，家悦 M300，3999元\n")),
             qPrintable(status.output));
    QVERIFY2(status.output.contains(QStringLiteral("上次错误：") + said + QStringLiteral("（自 ")),
             qPrintable(status.output));
}

void TestFollow::withoutADesktopItSaysSo()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    const QString sheet = writeSheet(QStringLiteral("台式机,good,家悦,M300,3999,,,\n"));
    const QString before = shownPicture(); // the desktop's own
    const Run run = follow({sheet, QStringLiteral("--name"), QStringLiteral("good")}, false);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.errors.contains(QStringLiteral("没有图形界面")), qPrintable(run.errors));
    QCOMPARE(shownPicture(), before);
}

void TestFollow::watchingKeepsTheWallpaperCurrent()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    const QString me = QSysInfo::machineHostName();
    const auto priced = [&](const char* price) {
        return QStringLiteral("台式机,%1,家悦,M500,%2,,,\n").arg(me, QLatin1String(price));
    };
    const QString sheet = writeSheet(priced("5999"));
    QProcess watcher;
    startWatching(watcher, {sheet, QStringLiteral("--every"), QStringLiteral("1h")});
    QString output;
    QString errors;
    const auto sees = [&](const QString& text, bool onErrors = false) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            watcher.waitForReadyRead(100);
            output += QString::fromUtf8(watcher.readAllStandardOutput());
            errors += QString::fromUtf8(watcher.readAllStandardError());
            if ((onErrors ? errors : output).contains(text)) {
                return true;
            }
        }
        return false;
    };
    QVERIFY2(sees(QStringLiteral("家悦 M500，5999元（2560×1440）")), qPrintable(output + errors));
    const QString first = shownPicture();

    // One at a time: a second says so and leaves.
    const Run second = follow({sheet, QStringLiteral("--watch")});
    QCOMPARE(second.status, 0);
    QVERIFY2(second.output.startsWith(QStringLiteral("已经有一个在跟随表格")), qPrintable(second.output));

    // A new price put in place by a rename is drawn at once, long before the hour is up.
    const QString next = m_home->filePath(QStringLiteral("next.csv"));
    {
        QFile replacement(next);
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        replacement.write(
            (QStringLiteral("类别,主机名,系列,型号,价格,原价,促销价,促销语\n") + priced("6999")).toUtf8());
    }
    QCOMPARE(::rename(QFile::encodeName(next).constData(), QFile::encodeName(sheet).constData()), 0);
    QVERIFY2(sees(QStringLiteral("6999元")), qPrintable(output + errors));
    const QString second_ = shownPicture();
    QVERIFY(second_ != first);
    QVERIFY(!QFileInfo::exists(first)); // the picture before is not kept once the new one is shown

    // A file half written by the share keeps the last good sheet, and says so once.
    {
        QFile damaged(sheet);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray("\x00\x01\x02garbage", 10));
    }
    QVERIFY2(sees(QStringLiteral("仍用上次读到的表格"), true), qPrintable(output + errors));
    QCOMPARE(shownPicture(), second_);
    QVERIFY(QFileInfo::exists(second_));

    // Whole again, with another price: drawn.
    writeSheet(priced("7999"));
    QVERIFY2(sees(QStringLiteral("7999元")), qPrintable(output + errors));
    QVERIFY(shownPicture() != second_);
    watcher.terminate();
    QVERIFY(watcher.waitForFinished(10000));
    QCOMPARE(output.count(QStringLiteral("已设为壁纸")), 3); // nothing drawn that did not change
}

void TestFollow::theAutostartEntryStartsTheSameCommand()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // A path and a name with every character an Exec line treats specially.
    const QString sheet = m_home->filePath(QStringLiteral("门店 \"价目\" $表`%\\x.csv"));
    const QString name = QStringLiteral("展示机 \"07\"");
    QVERIFY(QFile::rename(writeSheet(QStringLiteral("台式机,%1,家悦,M500,5999,,,\n").arg(name)), sheet));
    const Run installed = follow({sheet, QStringLiteral("--install"), QStringLiteral("--name"), name,
                                  QStringLiteral("--every"), QStringLiteral("30s")},
                                 false);
    QCOMPARE(installed.status, 0);
    const QString entry =
        m_home->filePath(QStringLiteral("config/autostart/murello-wallpaper-follow.desktop"));
    QVERIFY(QFileInfo::exists(entry));
    QCOMPARE(QProcess::execute(QStringLiteral("desktop-file-validate"), {entry}), 0);

    // Started by GLib's own launcher, with a program in its place that writes down its arguments.
    const QString recorder = m_home->filePath(QStringLiteral("recorder.sh"));
    {
        QFile script(recorder);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\n"
                     "mv \"$0.part\" \"$0.out\"\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    const qsizetype exec = text.indexOf(QStringLiteral("Exec=\""));
    const qsizetype programEnd = text.indexOf(QLatin1Char('"'), exec + 6);
    text.replace(exec + 6, programEnd - exec - 6, recorder);
    const QString launched = m_home->filePath(QStringLiteral("launched.desktop"));
    QFile copy(launched);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(text.toUtf8());
    copy.close();
    QCOMPARE(QProcess::execute(QStringLiteral("gio"), {QStringLiteral("launch"), launched}), 0);
    QFile recorded(recorder + QStringLiteral(".out"));
    QTRY_VERIFY_WITH_TIMEOUT(recorded.exists(), 20000);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(recorded.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("follow"), sheet, QStringLiteral("--watch"),
                          QStringLiteral("--name"), name, QStringLiteral("--every"), QStringLiteral("30s")}));

    const Run removed = follow({QStringLiteral("--uninstall")}, false);
    QCOMPARE(removed.status, 0);
    QVERIFY(!QFileInfo::exists(entry));
}

void TestFollow::theShopSeesEveryMachine()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    const QString me = QSysInfo::machineHostName();
    const QString sheet = writeSheet(QStringLiteral("台式机,%1,家悦,M500,5999,,4599,限时特惠\n"
                                                    "台式机,展示机-02,家悦,M700,6999,,,\n")
                                         .arg(me));
    const QString shared = m_home->filePath(QStringLiteral("门店共享"));
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(follow({sheet, QStringLiteral("--report"), shared}).status, 0);
    // Each machine keeps its own data; here one user stands in for three machines in turn.
    QCOMPARE(follow({sheet, QStringLiteral("--name"), QStringLiteral("展示机-02"), QStringLiteral("--report"),
                     shared})
                 .status,
             0);
    QCOMPARE(follow({sheet, QStringLiteral("--name"), QStringLiteral("展示机-03"), QStringLiteral("--report"),
                     shared})
                 .status,
             1);
    // One that stopped reporting an hour ago by the share's time for its file, whatever it claims,
    // and a file that is no report.
    {
        QFile stale(QDir(shared).filePath(QStringLiteral("展示机-04.json")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(
            QStringLiteral("{\"host\": \"展示机-04\", \"product\": \"家悦 M300\", \"price\": \"3999元\", "
                           "\"reportedAt\": \"%1\", \"everySeconds\": 300}")
                .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
                .toUtf8());
        QVERIFY(stale.flush());
        QVERIFY(stale.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
        QFile junk(QDir(shared).filePath(QStringLiteral("notes.json")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not json");
    }
    QProcess fleet;
    fleet.start(qEnvironmentVariable("WALLPAPER_BINARY"), {QStringLiteral("fleet"), shared});
    QVERIFY(fleet.waitForFinished(30000));
    // A silent machine and a damaged report need a person.
    QCOMPARE(fleet.exitCode(), 1);
    const QStringList lines = QString::fromUtf8(fleet.readAllStandardOutput()).split(QLatin1Char('\n'));
    const qsizetype tableEnd = lines.indexOf(QString());
    QVERIFY(tableEnd > 0);
    QStringList rows;
    for (const QString& line : lines.mid(1, tableEnd - 1)) {
        QStringList cells = line.split(QLatin1Char('\t'));
        QCOMPARE(cells.size(), 7);
        cells.removeAt(5); // the time of the report
        // Since when a failure has lasted.
        cells[5].remove(QRegularExpression(QStringLiteral("（自 [-0-9: ]+ 起）$")));
        rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    QCOMPARE(lines.front(), QStringLiteral("主机名\t分组\t状态\t商品\t价格\t报告时间\t说明"));
    QStringList expected{QStringLiteral("%1||已显示|家悦 M500|4599元|促销中").arg(me),
                         QStringLiteral("展示机-02||已显示|家悦 M700|6999元|"),
                         QStringLiteral("展示机-03||失败|家悦 M700|6999元|表格里没有主机名是“展示机-03”的行"),
                         QStringLiteral("展示机-04||失联|家悦 M300|3999元|60 分钟没有报告"),
                         QStringLiteral("notes||报告损坏|||报告文件“notes.json”：不是完整的 JSON 报告")};
    expected.sort();
    QCOMPARE(rows, expected);
    QCOMPARE(lines.value(tableEnd + 1), QStringLiteral("共 5 台：已显示 2，失败 1，失联 1，报告损坏 1。"));
}

void TestFollow::aChainSeesEveryMachineOnItsWebServer()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    if (const QString why = testing::DavServer::whyNot(); !why.isEmpty()) {
        QSKIP(qPrintable(why));
    }
    testing::DavServer server;
    QVERIFY2(server.running(), qPrintable(server.errorLog()));
    const QString me = QSysInfo::machineHostName();
    const QString sheet = writeSheet(QStringLiteral("台式机,%1,家悦,M500,5999,,,\n").arg(me));
    const QString share = server.url(QStringLiteral("/private/"), QStringLiteral("shop:secret-pw"));
    const Run shown = follow({sheet, QStringLiteral("--report"), share});
    QCOMPARE(shown.status, 0);
    QVERIFY(QFileInfo::exists(
        QDir(server.root(QStringLiteral("private"))).filePath(me + QStringLiteral(".json"))));

    const auto fleet = [](const QString& where) {
        QProcess process;
        process.start(qEnvironmentVariable("WALLPAPER_BINARY"), {QStringLiteral("fleet"), where});
        process.waitForFinished(30000);
        return Run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError())};
    };
    const Run listed = fleet(share);
    QCOMPARE(listed.status, 0);
    QVERIFY2(listed.output.contains(QStringLiteral("%1\t\t已显示\t家悦 M500\t5999元\t").arg(me)),
             qPrintable(listed.output));

    // A wrong password is said, and no password is shown.
    const Run refused = fleet(server.url(QStringLiteral("/private/"), QStringLiteral("shop:wrong-pw")));
    QCOMPARE(refused.status, 2);
    QCOMPARE(refused.errors,
             QStringLiteral("murello-wallpaper fleet：“%1”要求用户名和密码，网址里没有写或者写得不对"
                            "（答复 401）。\n")
                 .arg(server.url(QStringLiteral("/private/"))));
    const Run bad =
        follow({sheet, QStringLiteral("--report"), QStringLiteral("http://shop:secret-pw@/reports/")});
    QCOMPARE(bad.status, 2);
    QVERIFY2(bad.errors.contains(QStringLiteral("--report：“http:///reports/”不是一个网址。")),
             qPrintable(bad.errors));
    for (const Run& run : {shown, listed, refused, bad}) {
        QVERIFY(!(run.output + run.errors).contains(QLatin1String("-pw")));
    }
}

namespace {

// The test's own web server on 127.0.0.1, serving folder's sheet.csv.
class SheetServer {
public:
    // On port, or one the system chooses.
    explicit SheetServer(const QString& folder, int port = 0)
    {
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(QT_TESTCASE_SOURCEDIR "/helpers/sheet_server.py"), folder,
                         QString::number(port)});
        if (m_process.waitForReadyRead(10000)) {
            m_port = m_process.readLine().trimmed().toInt();
        }
    }
    ~SheetServer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
    }
    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    // What the server has logged so far.
    QString log()
    {
        m_log += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_log;
    }

private:
    QProcess m_process;
    int m_port = 0;
    QString m_log;
};

} // namespace

void TestFollow::aSheetOnAWebServer_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::newRow("served") << QByteArray("/sheet.csv") << 0 << "已设为壁纸：第 2 行，家悦 M500，5999元";
    QTest::newRow("moved") << QByteArray("/moved") << 0 << "已设为壁纸：第 2 行，家悦 M500，5999元";
    QTest::newRow("a redirect loop") << QByteArray("/loop") << 1 << "转到别处超过 5 次";
    QTest::newRow("a server error") << QByteArray("/error") << 1 << "答复 500";
    QTest::newRow("a body cut short") << QByteArray("/truncated") << 1 << "没有传完就断开了";
    QTest::newRow("too large") << QByteArray("/huge") << 1 << "超过 20.0 MB 的上限";
    QTest::newRow("no answer") << QByteArray("/hang") << 1 << "超过 15 秒没有回应";
    const QString drawn = QStringLiteral("已设为壁纸：第 2 行，家悦 M500，5999元");
    QTest::newRow("cut, ended by closing the connection")
        << QByteArray("/cut-no-length") << 1 << QStringLiteral("的答复没有说明长度");
    QTest::newRow("whole, ended by closing the connection")
        << QByteArray("/whole-no-length") << 1 << QStringLiteral("的答复没有说明长度");
    QTest::newRow("in chunks") << QByteArray("/chunked") << 0 << drawn;
    QTest::newRow("cut between chunks")
        << QByteArray("/chunked-cut") << 1 << QStringLiteral("没有传完就断开了");
    QTest::newRow("whole by its length, its last line without a line end")
        << QByteArray("/no-final-line-end") << 1 << QStringLiteral("的最后一行后面没有换行，可能还没有写完");
    QTest::newRow("not modified, to a first question") << QByteArray("/first-304") << 0 << drawn;
    QTest::newRow("not modified, always")
        << QByteArray("/always-304") << 1 << QStringLiteral("只答复 304（没有改动），不给出表格本身");
}

void TestFollow::aSheetOnAWebServer()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QString, said);
    writeSheet(QStringLiteral("台式机,%1,家悦,M500,5999,,,\n").arg(QSysInfo::machineHostName()));
    QFile::copy(m_home->filePath(QStringLiteral("价目表.csv")),
                m_home->filePath(QStringLiteral("sheet.csv")));
    SheetServer server(m_home->path());
    QVERIFY(server.running());
    const QString before = shownPicture();
    const Run run = follow({server.url(path.constData())});
    QVERIFY2(run.status == status,
             qPrintable(QStringLiteral("exit %1: ").arg(run.status) + run.output + run.errors));
    QVERIFY2((status == 0 ? run.output : run.errors).contains(said), qPrintable(run.output + run.errors));
    if (status != 0) {
        QCOMPARE(shownPicture(), before);
    }
    // A sheet over http is taken, and said to be unprotected.
    const Run shown = follow({QStringLiteral("--status")});
    QCOMPARE(shown.output.contains(QStringLiteral("http 没有加密")), true);
}

void TestFollow::anUnchangedWebSheetCostsNoDrawing()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    writeSheet(QStringLiteral("台式机,%1,家悦,M500,5999,,,\n").arg(QSysInfo::machineHostName()));
    QFile::copy(m_home->filePath(QStringLiteral("价目表.csv")),
                m_home->filePath(QStringLiteral("sheet.csv")));
    SheetServer server(m_home->path());
    QVERIFY(server.running());
    QProcess watcher;
    startWatching(watcher, {server.url("/sheet.csv"), QStringLiteral("--every"), QStringLiteral("10s")});
    // Asked twice: the second time with the ETag, answered 304, and nothing drawn for it.
    const auto answers = [&server](const char* status) {
        return server.log().split(QLatin1Char('\n')).count(QLatin1String(status));
    };
    QTRY_VERIFY_WITH_TIMEOUT(answers("304") >= 2, 40000);
    QCOMPARE(answers("200"), 1);
    QCOMPARE(QString::fromUtf8(watcher.readAllStandardOutput()).count(QStringLiteral("已设为壁纸")), 1);

    // Changed on the server well after the start: still drawn and set (the desktop's tools are
    // given their time afresh for each setting, not once for the whole watch).
    {
        QFile sheet(m_home->filePath(QStringLiteral("sheet.csv")));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        sheet.write(
            (QStringLiteral("类别,主机名,系列,型号,价格,原价,促销价,促销语\n台式机,%1,家悦,M500,6999,,,\n")
                 .arg(QSysInfo::machineHostName()))
                .toUtf8());
    }
    QString output;
    QTRY_VERIFY_WITH_TIMEOUT(
        (output += QString::fromUtf8(watcher.readAllStandardOutput())).contains(QStringLiteral("6999元")),
        30000);
    watcher.terminate();
    QVERIFY(watcher.waitForFinished(10000));
    QCOMPARE(answers("200"), 2);
}

void TestFollow::theShopsCatalogBesideTheSheet()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    const auto write = [this](const char* name, const QString& text) {
        const QString path = m_home->filePath(QLatin1String(name));
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0 ? path : QString();
    };
    const QString catalog = write(
        "型号库.csv", QStringLiteral("型号,卖点1,卖点2,卖点3\n"
                                     "星河 14 2026,3K 高刷屏看图细腻,满血性能剪辑不卡,一天一充出差够用\n"));
    const QString sheet =
        write("笔记本.csv",
              QStringLiteral("类别,主机名,型号,产品名称,推荐价格\n笔记本,%1,星河 14 2026,星河 14,6999\n")
                  .arg(QSysInfo::machineHostName()));
    const Run run = follow({sheet, QStringLiteral("--catalog"), catalog});
    QVERIFY2(run.status == 0, qPrintable(run.output + run.errors));
    const QString shown = shownPicture();

    // The same as the batch draws with that catalog imported, pixel for pixel.
    QTemporaryDir reference;
    const auto run_ = [&](const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = this->environment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), reference.path());
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("WALLPAPER_BINARY"), arguments);
        return process.waitForFinished(60000) && process.exitCode() == 0;
    };
    QVERIFY(run_({QStringLiteral("catalog"), QStringLiteral("--import"), catalog}));
    QVERIFY(run_({QStringLiteral("batch"), sheet, QStringLiteral("--out"),
                  reference.filePath(QStringLiteral("out")), QStringLiteral("--size"),
                  QStringLiteral("2560x1440")}));
    QCOMPARE(QImage(shown), QImage(reference.filePath(QStringLiteral("out/星河 14.png"))));

    // A catalog that cannot be used draws nothing, and says why.
    write("型号库.csv", QStringLiteral("型号,卖点1,卖点2\n星河 14 2026,a,b\n"));
    const Run refused = follow({sheet, QStringLiteral("--catalog"), catalog});
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.errors.contains(QStringLiteral("型号库“%1”不能用：没有“卖点3”列").arg(catalog)),
             qPrintable(refused.errors));
    QCOMPARE(shownPicture(), shown);
}

void TestFollow::aWallpaperChangedAwayIsPutBack_data()
{
    QTest::addColumn<bool>("restoring");
    QTest::newRow("put back") << true;
    QTest::newRow("--no-restore") << false;
}

void TestFollow::aWallpaperChangedAwayIsPutBack()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(bool, restoring);
    const QString sheet =
        writeSheet(QStringLiteral("台式机,%1,家悦,M500,5999,,,\n").arg(QSysInfo::machineHostName()));
    QProcess watcher;
    const QString shared = m_home->filePath(QStringLiteral("门店共享"));
    QVERIFY(QDir().mkpath(shared));
    QStringList arguments{sheet, QStringLiteral("--every"), QStringLiteral("10s"), QStringLiteral("--report"),
                          shared};
    if (!restoring) {
        arguments << QStringLiteral("--no-restore");
    }
    startWatching(watcher, arguments);
    QTRY_VERIFY_WITH_TIMEOUT(status() && !status()->picture.isEmpty(), 20000);
    const QString ours = shownPicture();
    QCOMPARE(ours, status()->picture);

    const QString theirs = m_home->filePath(QStringLiteral("cat.jpg"));
    setShownPicture(theirs);
    QCOMPARE(shownPicture(), theirs);
    // The next check reads the sheet again and notes it; by then ours is back, or left alone.
    const QDateTime changed = QDateTime::currentDateTime();
    QTRY_VERIFY_WITH_TIMEOUT(status()->lastRead > changed, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(shownPicture() != theirs || !restoring, 5000);
    QCOMPARE(shownPicture(), restoring ? ours : theirs);
    // The report of that check says whether the desktop shows ours.
    const std::optional<follow::MachineReport> report = reportIn(shared, QSysInfo::machineHostName());
    QVERIFY(report);
    QCOMPARE(report->stillShown, restoring);
    // Said once the lock screen has it too.
    QString output;
    const bool putBack = QTest::qWaitFor(
        [&] {
            output += QString::fromUtf8(watcher.readAllStandardOutput());
            return output.contains(QStringLiteral("壁纸被换成了别的，已换回：第 2 行，家悦 M500，5999元"));
        },
        restoring ? 5000 : 0);
    QVERIFY2(putBack == restoring, qPrintable(output));
    QCOMPARE(output.count(QStringLiteral("已设为壁纸")), 1); // put back as it was, not drawn again
    watcher.terminate();
    QVERIFY(watcher.waitForFinished(10000));
}

void TestFollow::killedWhileDrawingItLeavesAWholePicture()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // One whole run first: how long a start takes to draw and set, and a wallpaper to keep.
    const QString sheet =
        writeSheet(QStringLiteral("台式机,%1,家悦,M500,4999,,,\n").arg(QSysInfo::machineHostName()));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(follow({sheet}).status == 0);
    const qint64 whole = clock.elapsed();

    // Then killed at random points from before the drawing to after the setting, each start drawing
    // a new price: whatever the desktop is left showing is a whole picture, the old or the new.
    for (int round = 0; round < 8; ++round) {
        writeSheet(
            QStringLiteral("台式机,%1,家悦,M500,%2,,,\n").arg(QSysInfo::machineHostName()).arg(5000 + round));
        QProcess watcher;
        startWatching(watcher, {sheet});
        QVERIFY(watcher.waitForStarted());
        const int delay = int(QRandomGenerator::global()->bounded(whole * 5 / 4));
        QTest::qWait(delay);
        watcher.kill();
        QVERIFY(watcher.waitForFinished(10000));
        const QString picture = shownPicture();
        QImageReader reader(picture);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(QStringLiteral("killed after %1 of %2 ms: %3: %4")
                                                 .arg(delay)
                                                 .arg(whole)
                                                 .arg(picture, reader.errorString())));
        QCOMPARE(image.size(), QSize(2560, 1440));
    }
}

void TestFollow::aDayOnTheShopFloor()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // Morning: a promotion that ends at a minute boundary later in this test, on the shop's web server.
    const QDateTime start = QDateTime::currentDateTime();
    QDateTime end = start.addSecs(60); // room for the steps before it, under the sanitizers too
    end = QDateTime(end.date(), QTime(end.time().hour(), end.time().minute())).addSecs(60);
    const QString me = QSysInfo::machineHostName();
    const auto serve = [&](const char* price, const char* promotionPrice) {
        QFile sheet(m_home->filePath(QStringLiteral("sheet.csv")));
        if (sheet.open(QIODevice::WriteOnly)) {
            sheet.write(QStringLiteral("类别,主机名,系列,型号,价格,促销价,促销语,促销结束\n台式机,%1,家悦,"
                                       "M500,%2,%3,限时特惠,%4\n")
                            .arg(me, QLatin1String(price), QLatin1String(promotionPrice),
                                 end.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                            .toUtf8());
        }
    };
    // Each picture kept for people to look at, when asked to.
    const QString keep = qEnvironmentVariable("WALLPAPER_KEEP_PICTURES");
    QString last;
    const auto shows = [&](const char* price, bool promotion, const char* moment) {
        const bool seen = QTest::qWaitFor(
            [&] {
                const std::optional<follow::FollowStatus> now = status();
                return now && now->price == QString::fromUtf8(price) && now->promotion == promotion &&
                       shownPicture() == now->picture && now->picture != last;
            },
            150000);
        if (seen) {
            last = shownPicture();
            if (!keep.isEmpty()) {
                QFile::copy(last, QDir(keep).filePath(QLatin1String(moment) + QStringLiteral(".png")));
            }
        }
        return seen;
    };
    serve("5999", "4599");
    auto server = std::make_unique<SheetServer>(m_home->path());
    QVERIFY(server->running());
    const int port = server->port();
    const QString url = server->url("/sheet.csv");
    QProcess watcher;
    startWatching(watcher, {url, QStringLiteral("--every"), QStringLiteral("10s")});
    QVERIFY2(shows("4599元", true, "1-promotion"),
             (watcher.readAllStandardOutput() + watcher.readAllStandardError()).constData());

    // A new promotion price at the server: on the screen within the interval.
    serve("5999", "4499");
    QVERIFY(shows("4499元", true, "2-new-price"));

    // The server goes down: the wallpaper stays, and the status says since when.
    server.reset();
    const QString before = shownPicture();
    QTRY_VERIFY_WITH_TIMEOUT(!status()->lastError.isEmpty(), 20000);
    QVERIFY(status()->errorSince.isValid());
    QCOMPARE(shownPicture(), before);
    QVERIFY(QFileInfo::exists(before));
    const Run said = follow({QStringLiteral("--status")});
    QVERIFY2(said.output.contains(QStringLiteral("上次错误：")) &&
                 said.output.contains(QStringLiteral("起）")),
             qPrintable(said.output));

    // The promotion ends while the server is still down: drawn from the last good sheet, on the minute.
    QVERIFY(shows("5999元", false, "3-promotion-over"));
    QVERIFY(QDateTime::currentDateTime() >= end);
    QVERIFY(QDateTime::currentDateTime() < end.addSecs(10));

    // The server is back with a new price.
    serve("5799", "4499");
    server = std::make_unique<SheetServer>(m_home->path(), port);
    QVERIFY(server->running());
    QVERIFY(shows("5799元", false, "4-back"));
    QTRY_VERIFY_WITH_TIMEOUT(status()->lastError.isEmpty(), 5000);
    watcher.terminate();
    QVERIFY(watcher.waitForFinished(10000));
}

void TestFollow::intervalsAreReadOrRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds"); // 0: refused
    QTest::newRow("seconds") << "30s" << 30;
    QTest::newRow("minutes, blanks round") << " 5 M " << 300;
    QTest::newRow("an hour") << "1h" << 3600;
    QTest::newRow("a day") << "24h" << 86400;
    QTest::newRow("no unit") << "5" << 0;
    QTest::newRow("too often") << "5s" << 0;
    QTest::newRow("too seldom") << "25h" << 0;
    QTest::newRow("days") << "2d" << 0;
}

void TestFollow::intervalsAreReadOrRefused()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    const std::optional<std::chrono::seconds> interval = follow::readInterval(text);
    QCOMPARE(interval ? int(interval->count()) : 0, seconds);
}

void TestFollow::aSheetThatIsNoFileIsRefused_data()
{
    QTest::addColumn<QString>("name"); // in the test's home, made by the test; or a path of the system
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::newRow("a device without end")
        << QStringLiteral("/dev/zero") << 1 << QStringLiteral("表格“/dev/zero”是字符设备，不是文件");
    QTest::newRow("a named pipe") << QStringLiteral("pipe.csv") << 1
                                  << QStringLiteral("是命名管道（FIFO），不是文件");
    QTest::newRow("a folder") << QStringLiteral("folder.csv") << 1 << QStringLiteral("是文件夹，不是文件");
    QTest::newRow("a link to the sheet")
        << QStringLiteral("link.csv") << 0 << QStringLiteral("已设为壁纸：第 2 行，家悦 M500，6499元");
    QTest::newRow("cut in its last record by a writer that died")
        << QStringLiteral("cut.csv") << 1
        << QStringLiteral("的最后一行后面没有换行，可能还没有写完，没有采用");
}

void TestFollow::aSheetThatIsNoFileIsRefused()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QString, said);
    const QString sheet =
        writeSheet(QStringLiteral("台式机,%1,家悦,M500,6499,,,\n").arg(QSysInfo::machineHostName()));
    const QString path = name.startsWith(QLatin1Char('/')) ? name : m_home->filePath(name);
    if (name == QLatin1String("pipe.csv")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (name == QLatin1String("folder.csv")) {
        QVERIFY(QDir().mkpath(path));
    } else if (name == QLatin1String("link.csv")) {
        QVERIFY(QFile::link(sheet, path));
    } else if (name == QLatin1String("cut.csv")) {
        QFile whole(sheet);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile cut(path);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.lastIndexOf("6499") + 2)); // "64", as the writer left it
    }
    const QString before = shownPicture();
    const Run run = follow({path});
    QVERIFY2((status == 0 ? run.output : run.errors).contains(said), qPrintable(run.output + run.errors));
    QCOMPARE(run.status, status);
    if (status != 0) {
        QCOMPARE(shownPicture(), before);
    }
}

void TestFollow::aSheetBeingWrittenIsReadWhole()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // A second process rewrites the sheet in place: this machine's row comes a moment after the
    // first rows, as a share writes a file piece by piece.
    const QString me = QSysInfo::machineHostName();
    const QString sheet = writeSheet(QStringLiteral("台式机,%1,家悦,M500,5999,,,\n").arg(me));
    QProcess writer;
    writer.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, time\n"
                                 "with open(sys.argv[1], 'r+b') as sheet:\n"
                                 "    sheet.truncate(0)\n"
                                 "    sheet.write(sys.argv[2].encode()); sheet.flush()\n"
                                 "    print('half', flush=True)\n"
                                 "    time.sleep(0.3)\n"
                                 "    sheet.write(sys.argv[3].encode())\n"),
                  sheet,
                  QStringLiteral(
                      "类别,主机名,系列,型号,价格,原价,促销价,促销语\n台式机,展示机-02,家悦,M700,6999,,,\n"),
                  QStringLiteral("台式机,%1,家悦,M500,6499,,,\n").arg(me)});
    QVERIFY(writer.waitForReadyRead(10000));
    QCOMPARE(writer.readLine().trimmed(), QByteArray("half"));
    follow::Validators none;
    const follow::SourceRead read = follow::readSource(sheet, none, std::chrono::milliseconds(600));
    QVERIFY(writer.waitForFinished(10000));
    QCOMPARE(read.kind, follow::SourceRead::Kind::Read);
    QVERIFY2(QString::fromUtf8(read.bytes).endsWith(QStringLiteral("M500,6499,,,\n")),
             read.bytes.constData());

    // The program itself, on a sheet rewritten as it starts: the whole sheet's price.
    writer.start(writer.program(), writer.arguments());
    QVERIFY(writer.waitForReadyRead(10000));
    const Run run = follow({sheet});
    QVERIFY(writer.waitForFinished(10000));
    QCOMPARE(run.errors, QString());
    QVERIFY2(run.output.contains(QStringLiteral("家悦 M500，6499元")), qPrintable(run.output));
}

void TestFollow::aRefusedWebSheetIsSaidOnceAndLetGo()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    SheetServer server(m_home->path());
    QVERIFY(server.running());
    follow::FollowRequest request;
    request.source = server.url("/endless");
    request.name = QSysInfo::machineHostName();
    request.folder = m_home->filePath(QStringLiteral("follow"));
    follow::FollowWatch watch(
        request, std::chrono::seconds(60), [] { return std::shared_ptr<platform::WallpaperBackend>(); },
        [] {
            return std::vector<follow::Monitor>{{QStringLiteral("HDMI-1"), QSize(1920, 1080)}};
        });
    QStringList failures;
    connect(&watch, &follow::FollowWatch::said, this, [&](const QString& line, bool failure) {
        if (failure) {
            failures << line;
        }
    });
    // Each read is refused on its own amount received: said once, in words that do not carry it.
    for (int read = 0; read < 3; ++read) {
        watch.check(true);
    }
    QCOMPARE(failures, (QStringList{QStringLiteral("“%1”的表格超过 20.0 MB 的上限").arg(request.source)}));
    // And let go as soon as it passed the limit: the server could send little more than that.
    QStringList sent;
    QTRY_VERIFY_WITH_TIMEOUT(
        (sent = server.log().split(QLatin1Char('\n')).filter(QStringLiteral("sent "))).size() == 3, 10000);
    // Kept whole, the body ran to hundreds of megabytes; a loaded machine lets some more through
    // before the refusal lands than a quiet one.
    for (const QString& line : std::as_const(sent)) {
        QVERIFY2(line.mid(5).toLongLong() < 4 * follow::kLargestFetchedSheet, qPrintable(line));
    }
}

void TestFollow::aPasswordInTheSheetsAddressIsKeptPrivate()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    writeSheet(QStringLiteral("台式机,%1,家悦,M500,5999,,,\n").arg(QSysInfo::machineHostName()));
    QFile::copy(m_home->filePath(QStringLiteral("价目表.csv")),
                m_home->filePath(QStringLiteral("sheet.csv")));
    SheetServer server(m_home->path());
    QVERIFY(server.running());
    const QString address = QStringLiteral("http://shop:s3cret@127.0.0.1:%1/private.csv").arg(server.port());
    const QString shown = QStringLiteral("http://127.0.0.1:%1/private.csv").arg(server.port());
    const QString shared = m_home->filePath(QStringLiteral("门店共享"));
    QVERIFY(QDir().mkpath(shared));
    const Run run = follow({address, QStringLiteral("--report"), shared});
    QVERIFY2(run.status == 0, qPrintable(run.output + run.errors));
    const Run status = follow({QStringLiteral("--status")});
    QVERIFY2(status.output.contains(QStringLiteral("表格：") + shown + QLatin1Char('\n')),
             qPrintable(status.output));
    const Run failing =
        follow({QStringLiteral("http://shop:s3cret@127.0.0.1:%1/gone.csv").arg(server.port())});
    QCOMPARE(failing.status, 1);
    QVERIFY2(failing.errors.contains(
                 QStringLiteral("服务器对“http://127.0.0.1:%1/gone.csv”答复 404").arg(server.port())),
             qPrintable(failing.errors));

    // Neither what is said nor what others can read carries the password, nor the account.
    QStringList readable{status.output, follow({QStringLiteral("--status")}).output, failing.errors};
    for (const QString& file :
         {m_home->filePath(QStringLiteral("data/murello-wallpaper/follow/status.json")),
          QDir(shared).filePath(QSysInfo::machineHostName() + QStringLiteral(".json"))}) {
        QFile kept(file);
        QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(file));
        readable << QString::fromUtf8(kept.readAll());
    }
    for (const QString& text : std::as_const(readable)) {
        QVERIFY2(!text.contains(QStringLiteral("s3cret")) && !text.contains(QStringLiteral("shop:")),
                 qPrintable(text));
    }

    // The entry that starts it at login must hold it to work: it is this user's alone.
    const Run installed = follow({address, QStringLiteral("--install")}, false);
    QCOMPARE(installed.status, 0);
    QVERIFY2(!installed.output.contains(QStringLiteral("s3cret")) && installed.output.contains(shown),
             qPrintable(installed.output));
    const QString entry =
        m_home->filePath(QStringLiteral("config/autostart/murello-wallpaper-follow.desktop"));
    QCOMPARE(QFileInfo(entry).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(file.readAll()).contains(QLatin1Char('"') + address + QLatin1Char('"')));
}

void TestFollow::aWorkbooksSheetIsChosen()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    const QString workbook = QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/sheets/notes-first.xlsx");
    const Run first = follow({workbook, QStringLiteral("--row"), QStringLiteral("2")});
    QCOMPARE(first.status, 1);
    QVERIFY2(first.errors.startsWith(QStringLiteral("找不到标题行")), qPrintable(first.errors));
    const Run chosen = follow({workbook, QStringLiteral("--sheet"), QStringLiteral("价格"),
                               QStringLiteral("--row"), QStringLiteral("2")});
    QVERIFY2(chosen.status == 0, qPrintable(chosen.errors));
    QVERIFY2(chosen.output.contains(QStringLiteral("第 2 行， M500，4999元")), qPrintable(chosen.output));

    // Carried into the command run at login, like the other choices.
    QCOMPARE(follow({workbook, QStringLiteral("--sheet"), QStringLiteral("价格"), QStringLiteral("--row"),
                     QStringLiteral("2"), QStringLiteral("--install")},
                    false)
                 .status,
             0);
    QFile entry(m_home->filePath(QStringLiteral("config/autostart/murello-wallpaper-follow.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    QVERIFY2(text.contains(QStringLiteral("\"--watch\" \"--sheet\" \"价格\" \"--row\" \"2\"")),
             qPrintable(text));
}

void TestFollow::aSlowFetchRunsNoCheckInsideAnother()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // A promotion that starts while the web server takes its time; the watch starts from the last
    // good sheet, as at a login, and looks at the row every tenth of a second.
    const QDateTime starts(QDate(2026, 12, 20), QTime(10, 0));
    const QString rows =
        QStringLiteral("类别,主机名,系列,型号,价格,促销价,促销语,促销开始\n"
                       "台式机,%1,家悦,M500,5999,4599,限时特惠,%2\n")
            .arg(QSysInfo::machineHostName(), starts.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    const QString folder = m_home->filePath(QStringLiteral("data/murello-wallpaper/follow"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString& path : {m_home->filePath(QStringLiteral("sheet.csv")),
                                QDir(folder).filePath(QStringLiteral("last-good-sheet.csv"))}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rows.toUtf8());
    }
    SheetServer server(m_home->path());
    QVERIFY(server.running());

    // This test's own desktop settings, for the tools the backend runs.
    const QProcessEnvironment session = environment();
    const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    const QByteArray backendBefore = qgetenv("GSETTINGS_BACKEND");
    qputenv("XDG_CONFIG_HOME", session.value(QStringLiteral("XDG_CONFIG_HOME")).toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
    const auto restoreEnvironment = qScopeGuard([&] {
        qputenv("XDG_CONFIG_HOME", configBefore);
        qputenv("GSETTINGS_BACKEND", backendBefore);
    });
    // The clock passes the start while the fetch is under way.
    QElapsedTimer elapsed;
    elapsed.start();
    const auto clock = [&] {
        return starts.addSecs(elapsed.elapsed() < 400 ? -30 : 30);
    };
    follow::FollowRequest request;
    request.source = server.url("/slow");
    request.name = QSysInfo::machineHostName();
    request.folder = folder;
    follow::FollowWatch watch(
        request, std::chrono::hours(1), follow::sessionBackends(session),
        [] {
            return std::vector<follow::Monitor>{{QStringLiteral("screen"), QSize(2560, 1440)}};
        },
        clock);
    watch.setMinuteTick(std::chrono::milliseconds(100));
    QStringList said;
    connect(&watch, &follow::FollowWatch::said, this, [&](const QString& line, bool) { said << line; });
    watch.start();
    QVERIFY2(server.log().count(QStringLiteral("GET /slow")) == 1, qPrintable(server.log()));

    // Drawn once, with the promotion on, and never taken down by a check from before the fetch.
    QTRY_VERIFY2_WITH_TIMEOUT(
        said.contains(QStringLiteral("已设为壁纸：第 2 行，家悦 M500，4599元（2560×1440）")),
        qPrintable(said.join(QLatin1Char('\n'))), 20000);
    QTest::qWait(500); // a few more ticks
    QCOMPARE(said, QStringList{QStringLiteral("已设为壁纸：第 2 行，家悦 M500，4599元（2560×1440）")});
    // The status names the picture that is set, and it is there.
    const std::optional<follow::FollowStatus> now = status();
    QVERIFY(now);
    QCOMPARE(now->picture, shownPicture());
    QVERIFY(QFileInfo::exists(now->picture));
    QVERIFY(now->promotion);
    QCOMPARE(now->lastRead, starts.addSecs(30));
}

void TestFollow::anAutostartEntryIsTriedBeforeItIsInstalled_data()
{
    QTest::addColumn<QStringList>("arguments"); // from this test's home folder, with relative paths
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("installed");
    const QString me = QSysInfo::machineHostName();
    QTest::newRow("relative paths") << QStringList{QStringLiteral("价目表.csv"), QStringLiteral("--report"),
                                                   QStringLiteral("状态"),       QStringLiteral("--catalog"),
                                                   QStringLiteral("型号库.csv"), QStringLiteral("--install")}
                                    << 0 << QStringLiteral("登录时会自动运行") << true;
    QTest::newRow("no row for this machine")
        << QStringList{QStringLiteral("价目表.csv"), QStringLiteral("--name"), QStringLiteral("展示机-09"),
                       QStringLiteral("--install")}
        << 1
        << QStringLiteral(
               "没有设为登录时自动运行：从主文件夹试运行这条命令不成功：表格里没有主机名是“展示机-09”的行")
        << false;
    QTest::newRow("a catalog it cannot use")
        << QStringList{QStringLiteral("价目表.csv"), QStringLiteral("--catalog"),
                       QStringLiteral("坏型号库.csv"), QStringLiteral("--install")}
        << 1 << QStringLiteral("不能用：没有“卖点3”列") << false;
    QTest::newRow("no such sheet") << QStringList{QStringLiteral("没有.csv"), QStringLiteral("--install")}
                                   << 1 << QStringLiteral("读不到表格") << false;
    QTest::newRow("tried alone") << QStringList{QStringLiteral("价目表.csv"), QStringLiteral("--check")} << 0
                                 << QStringLiteral("可以跟随：第 2 行，家悦 M500，5999元\n") << false;
}

void TestFollow::anAutostartEntryIsTriedBeforeItIsInstalled()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QFETCH(bool, installed);
    writeSheet(QStringLiteral("台式机,%1,家悦,M500,5999,,,\n").arg(QSysInfo::machineHostName()));
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("状态"))));
    for (const auto& [name, text] : {std::pair{"型号库.csv", "型号,卖点1,卖点2,卖点3\nM500,a,b,c\n"},
                                     std::pair{"坏型号库.csv", "型号,卖点1,卖点2\nM500,a,b\n"}}) {
        QFile file(m_home->filePath(QString::fromUtf8(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    const QString before = shownPicture();
    const Run run = follow(arguments, false);
    QCOMPARE(run.status, exitCode);
    QVERIFY2((exitCode == 0 ? run.output : run.errors).contains(said), qPrintable(run.output + run.errors));
    const QString entry =
        m_home->filePath(QStringLiteral("config/autostart/murello-wallpaper-follow.desktop"));
    QCOMPARE(QFileInfo::exists(entry), installed);
    if (installed) {
        // Every path in it is whole: at login it starts in the home folder.
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const char* const path : {"价目表.csv", "状态", "型号库.csv"}) {
            QVERIFY2(text.contains(QLatin1Char('"') + m_home->filePath(QString::fromUtf8(path)) +
                                   QLatin1Char('"')),
                     qPrintable(text));
        }
    }
    // Tried, never drawn, set or kept.
    QCOMPARE(shownPicture(), before);
    QVERIFY(!QFileInfo::exists(m_home->filePath(QStringLiteral("data/murello-wallpaper/follow"))));
    QVERIFY(QDir(m_home->filePath(QStringLiteral("状态"))).isEmpty());
}

void TestFollow::twoRunsAtOnceKeepThePictureThatIsSet()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    const QString me = QSysInfo::machineHostName();
    const QString sheet = writeSheet(
        QStringLiteral("台式机,%1,家悦,M500,5999,,,\n台式机,展示机-02,家悦,M700,6999,,,\n").arg(me));
    const QString pictures = m_home->filePath(QStringLiteral("data/murello-wallpaper/follow/pictures"));
    // Two started by hand at once, a few times over: whichever sets last, its picture is there.
    for (int round = 0; round < 3; ++round) {
        QProcess first;
        QProcess second;
        for (QProcess* const run : {&first, &second}) {
            run->setProcessEnvironment(environment());
        }
        first.start(qEnvironmentVariable("WALLPAPER_BINARY"), {QStringLiteral("follow"), sheet});
        second.start(
            qEnvironmentVariable("WALLPAPER_BINARY"),
            {QStringLiteral("follow"), sheet, QStringLiteral("--name"), QStringLiteral("展示机-02")});
        for (QProcess* const run : {&first, &second}) {
            QVERIFY(run->state() == QProcess::NotRunning || run->waitForFinished(120000));
            QVERIFY2(run->exitCode() == 0, run->readAllStandardError().constData());
        }
        const QString shown = shownPicture();
        QVERIFY2(QFileInfo::exists(shown), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(shown)));
        QCOMPARE(status()->picture, shown);
        // Nothing else is kept but its thumbnail: the one shown before went once the next was set.
        QStringList kept = QDir(pictures).entryList(QDir::Files);
        kept.sort();
        QStringList expected{QFileInfo(shown).fileName(), QFileInfo(follow::thumbnailPath(shown)).fileName()};
        expected.sort();
        QCOMPARE(kept, expected);
    }
}

void TestFollow::everyRunWaitsForAnothersDrawing_data()
{
    QTest::addColumn<bool>("watching"); // else a run by hand
    QTest::newRow("by hand") << false;
    QTest::newRow("watching") << true;
}

void TestFollow::everyRunWaitsForAnothersDrawing()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(bool, watching);
    const QString me = QSysInfo::machineHostName();
    const QString sheet = writeSheet(QStringLiteral("台式机,%1,家悦,M500,5999,,,\n").arg(me));
    const auto priced = [this](const char* price) {
        return QTest::qWaitFor(
            [&] {
                const std::optional<follow::FollowStatus> now = status();
                return now && now->price == QString::fromUtf8(price) && shownPicture() == now->picture &&
                       QFileInfo::exists(now->picture);
            },
            20000);
    };
    QProcess run;
    run.setProcessEnvironment(environment());
    if (watching) {
        startWatching(run, {sheet, QStringLiteral("--every"), QStringLiteral("1h")});
    } else {
        QCOMPARE(follow({sheet}).status, 0);
    }
    QVERIFY(priced("5999元"));
    const QString before = shownPicture();

    // Another run is drawing (this test holds its lock): the new price waits for it.
    auto drawing = std::make_unique<follow::FileLock>(
        follow::drawingLockPath(m_home->filePath(QStringLiteral("data/murello-wallpaper/follow"))));
    QVERIFY2(drawing->lock(), qPrintable(drawing->error()));
    writeSheet(QStringLiteral("台式机,%1,家悦,M500,6999,,,\n").arg(me));
    if (!watching) {
        run.start(qEnvironmentVariable("WALLPAPER_BINARY"), {QStringLiteral("follow"), sheet});
    }
    QTest::qWait(2500); // past the watch's second for a changed file to settle, and a drawing
    QCOMPARE(status()->price, QStringLiteral("5999元"));
    QCOMPARE(shownPicture(), before);
    QVERIFY(QFileInfo::exists(before));
    QCOMPARE(run.state(), QProcess::Running);

    drawing.reset();
    QVERIFY(priced("6999元"));
    if (watching) {
        run.terminate();
    }
    QVERIFY(run.state() == QProcess::NotRunning || run.waitForFinished(20000));
    if (!watching) {
        QCOMPARE(run.exitCode(), 0);
    }
}

void TestFollow::aFolderThatCannotBeWrittenIsSaid_data()
{
    QTest::addColumn<bool>("readOnly"); // else a file where the data folder goes
    QTest::newRow("a read-only file system") << true;
    QTest::newRow("a file in the way") << false;
}

void TestFollow::aFolderThatCannotBeWrittenIsSaid()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(bool, readOnly);
    m_runtime = m_home->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(m_runtime));
    const QString sheet =
        writeSheet(QStringLiteral("台式机,%1,家悦,M500,5999,,,\n").arg(QSysInfo::machineHostName()));
    const QString data = m_home->filePath(QStringLiteral("data"));
    QString lockProblem;
    std::optional<testing::SmallFilesystem> filesystem;
    if (readOnly) {
        // One good run first, then the folder goes read-only under it.
        filesystem.emplace(data, 64 << 20);
        if (!filesystem->isMounted()) {
            QSKIP("mounting a tmpfs needs root");
        }
        QCOMPARE(follow({sheet}).status, 0);
        QCOMPARE(
            ::mount(nullptr, QFile::encodeName(data).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
            0);
        lockProblem = QStringLiteral("打不开锁文件“%1/murello-wallpaper/follow/watch.lock”：%2")
                          .arg(data, qt_error_string(EROFS));
    } else {
        QVERIFY(QDir().mkpath(data));
        QFile inTheWay(data + QStringLiteral("/murello-wallpaper"));
        QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        lockProblem =
            QStringLiteral("不能建立文件夹“%1/murello-wallpaper”：%2").arg(data, qt_error_string(ENOTDIR));
    }
    const QString before = shownPicture();

    // The watch says why it cannot run, and fails; it is not taken for another one running.
    const Run watching = follow({sheet, QStringLiteral("--watch")});
    QCOMPARE(watching.status, 1);
    QVERIFY2(watching.errors.contains(QStringLiteral("不能跟随表格：") + lockProblem),
             qPrintable(watching.errors));
    QVERIFY2(!watching.output.contains(QStringLiteral("已经有一个")), qPrintable(watching.output));

    // A run by hand says the same of its own lock, and --status says it, though nothing can be
    // written beside the pictures.
    writeSheet(QStringLiteral("台式机,%1,家悦,M500,6999,,,\n").arg(QSysInfo::machineHostName()));
    const Run once = follow({sheet});
    QCOMPARE(once.status, 1);
    const QString drawingProblem =
        readOnly ? QString(lockProblem).replace(QStringLiteral("watch.lock"), QStringLiteral("drawing.lock"))
                 : lockProblem;
    QVERIFY2(once.errors.contains(drawingProblem), qPrintable(once.errors));
    QCOMPARE(shownPicture(), before);
    const Run said = follow({QStringLiteral("--status")});
    QCOMPARE(said.status, 0);
    QVERIFY2(said.output.contains(QStringLiteral("上次错误：") + drawingProblem + QStringLiteral("（自 ")),
             qPrintable(said.output));
    QVERIFY2(said.output.contains(QStringLiteral("以上是这次登录里另外记下的")), qPrintable(said.output));
    if (readOnly) {
        QVERIFY2(said.output.startsWith(QStringLiteral("显示：第 2 行，家悦 M500，5999元\n")),
                 qPrintable(said.output));
    }
}

void TestFollow::aCardForAnotherMachineIsSaidOrRefused()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // This machine, as the program reads it, is the fixture's AMD desktop: 锐龙 7 7700X, 32GB.
    m_hardware = QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/hardware/amd-desktop");
    const QString header = QStringLiteral("类别,主机名,系列,型号,处理器,内存,价格");
    const QString sheet =
        writeSheet(QStringLiteral("台式机,good,家悦,M500,AMD 锐龙 7 7700X,32GB DDR5,5999\n"), header);
    const QStringList good{sheet, QStringLiteral("--name"), QStringLiteral("good")};
    const QStringList strict{QStringLiteral("--match"), QStringLiteral("strict")};
    const Run matching = follow(good + strict);
    QCOMPARE(matching.status, 0);
    QCOMPARE(matching.output, QStringLiteral("已设为壁纸：第 2 行，家悦 M500，5999元（2560×1440）\n"));
    const QString before = shownPicture();

    // The row now describes another machine.
    writeSheet(QStringLiteral("台式机,good,家悦,M500,英特尔 酷睿 i5-12400,16GB DDR4,4999\n"), header);
    const QString mismatch =
        QStringLiteral("配置不符：处理器 表格 英特尔 酷睿 i5-12400，本机 AMD 锐龙 7 7700X 八核；"
                       "内存 表格 16GB DDR4，本机 32GB DDR5 6000MHz");
    const QString refused =
        mismatch + QStringLiteral("；--match strict 时不画与本机配置不符的行，桌面上的壁纸保持不变");
    const Run checked = follow(good + strict + QStringList{QStringLiteral("--check")});
    QCOMPARE(checked.status, 1);
    QCOMPARE(checked.errors, refused + QLatin1Char('\n'));
    const Run kept = follow(good + strict);
    QCOMPARE(kept.status, 1);
    QCOMPARE(kept.errors, refused + QLatin1Char('\n'));
    QCOMPARE(shownPicture(), before);
    QVERIFY(QFileInfo::exists(before));
    const Run keptStatus = follow({QStringLiteral("--status")});
    QVERIFY2(keptStatus.output.startsWith(QStringLiteral("显示：第 2 行，家悦 M500，5999元\n")),
             qPrintable(keptStatus.output));
    QVERIFY2(keptStatus.output.contains(QLatin1Char('\n') + mismatch + QLatin1Char('\n')),
             qPrintable(keptStatus.output));
    QVERIFY2(keptStatus.output.contains(QStringLiteral("上次错误：") + refused + QStringLiteral("（自 ")),
             qPrintable(keptStatus.output));

    // By default it draws the row all the same, says so and reports it.
    const QString shared = m_home->filePath(QStringLiteral("门店共享"));
    QVERIFY(QDir().mkpath(shared));
    const Run checkedWarn = follow(good + QStringList{QStringLiteral("--check")});
    QCOMPARE(checkedWarn.status, 0);
    QCOMPARE(checkedWarn.output,
             QStringLiteral("可以跟随：第 2 行，家悦 M500，4999元\n") + mismatch + QLatin1Char('\n'));
    const Run warned = follow(good + QStringList{QStringLiteral("--report"), shared});
    QCOMPARE(warned.status, 0);
    QCOMPARE(warned.output, QStringLiteral("已设为壁纸：第 2 行，家悦 M500，4999元（2560×1440）\n") +
                                mismatch + QLatin1Char('\n'));
    const QString drawn = shownPicture();
    QVERIFY(drawn != before);
    QFile reportFile(QDir(shared).filePath(QStringLiteral("good.json")));
    QVERIFY(reportFile.open(QIODevice::ReadOnly));
    const follow::ReportReading report = follow::parseReport(reportFile.readAll());
    QVERIFY2(report.report.has_value(), qPrintable(report.problem));
    QCOMPARE(report.report->status.mismatch, mismatch);
    QCOMPARE(report.report->status.lastError, QString());
    const Run warnedStatus = follow({QStringLiteral("--status")});
    QVERIFY2(warnedStatus.output.contains(QLatin1Char('\n') + mismatch + QLatin1Char('\n')),
             qPrintable(warnedStatus.output));
    QVERIFY(warnedStatus.output.contains(QStringLiteral("上次错误：（没有）")));

    // Not compared, nothing is said; the picture is the same file either way.
    QFile warnedPicture(drawn);
    QVERIFY(warnedPicture.open(QIODevice::ReadOnly));
    const QByteArray warnedBytes = warnedPicture.readAll();
    const Run off = follow(good + QStringList{QStringLiteral("--match"), QStringLiteral("off")});
    QCOMPARE(off.status, 0);
    QCOMPARE(off.output, QStringLiteral("已设为壁纸：第 2 行，家悦 M500，4999元（2560×1440）\n"));
    QFile offPicture(shownPicture());
    QVERIFY(offPicture.open(QIODevice::ReadOnly));
    QCOMPARE(offPicture.readAll(), warnedBytes);
    QVERIFY(!follow({QStringLiteral("--status")}).output.contains(QStringLiteral("配置不符")));
}

void TestFollow::aWatchReadsTheHardwareAgainHourly()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    const QString sheet =
        writeSheet(QStringLiteral("台式机,good,家悦,M500,AMD 锐龙 7 7700X,32GB DDR5,5999\n"),
                   QStringLiteral("类别,主机名,系列,型号,处理器,内存,价格"));
    const QString folder = m_home->filePath(QStringLiteral("data/murello-wallpaper/follow"));
    const QProcessEnvironment session = environment();
    const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    const QByteArray backendBefore = qgetenv("GSETTINGS_BACKEND");
    qputenv("XDG_CONFIG_HOME", session.value(QStringLiteral("XDG_CONFIG_HOME")).toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
    const auto restoreEnvironment = qScopeGuard([&] {
        qputenv("XDG_CONFIG_HOME", configBefore);
        qputenv("GSETTINGS_BACKEND", backendBefore);
    });
    // The machine's parts change under the watch: the AMD desktop's, then the Intel notebook's.
    const QString fixtures = QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/hardware/");
    QString machine = QStringLiteral("amd-desktop");
    int readings = 0;
    QDateTime now(QDate(2026, 12, 20), QTime(10, 0));
    follow::FollowRequest request;
    request.source = sheet;
    request.name = QStringLiteral("good");
    request.folder = folder;
    request.matching = follow::Matching::Warn;
    follow::FollowWatch watch(
        request, std::chrono::hours(1), follow::sessionBackends(session),
        [] {
            return std::vector<follow::Monitor>{{QStringLiteral("screen"), QSize(2560, 1440)}};
        },
        [&now] { return now; });
    watch.setHardware([&] {
        ++readings;
        return follow::readComparedHardware(QDir(fixtures + machine));
    });
    watch.setMinuteTick(std::chrono::milliseconds(50));
    QStringList said;
    connect(&watch, &follow::FollowWatch::said, this, [&](const QString& line, bool) { said << line; });
    watch.start();
    QCOMPARE(said, QStringList{QStringLiteral("已设为壁纸：第 2 行，家悦 M500，5999元（2560×1440）")});

    // Checked every tick, read again only once an hour has passed.
    machine = QStringLiteral("intel-laptop");
    now = now.addSecs(59 * 60);
    QTest::qWait(300);
    QCOMPARE(readings, 1);
    QCOMPARE(said.size(), 1);
    now = now.addSecs(2 * 60);
    const QString mismatch =
        QStringLiteral("配置不符：处理器 表格 AMD 锐龙 7 7700X，本机 英特尔 酷睿 i7-13700H 十四核；"
                       "内存 表格 32GB DDR5，本机 16GB DDR5 5200MHz");
    QTRY_COMPARE_WITH_TIMEOUT(said.size(), 2, 5000);
    QCOMPARE(said.last(), mismatch);
    QCOMPARE(readings, 2);
    QTRY_COMPARE(status()->mismatch, mismatch);
    QTest::qWait(200);
    QCOMPARE(said.size(), 2); // said once
}

void TestFollow::eachReportSaysWhatIsOnTheScreen_data()
{
    QTest::addColumn<bool>("web");
    QTest::addColumn<QString>("cells"); // after 类别 and 主机名
    QTest::addColumn<QStringList>("at");
    QTest::addColumn<QStringList>("prices");
    QTest::newRow("a file, a plain price, at a moment given")
        << false << QStringLiteral("家悦,M500,5999,,,")
        << QStringList{QStringLiteral("--at"),
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))}
        << QStringList{QStringLiteral("现价 5999元")};
    QTest::newRow("a web sheet, a promotion")
        << true << QStringLiteral("家悦,M500,5999,6999,4599,限时特惠") << QStringList()
        << QStringList{QStringLiteral("现价 4599元"), QStringLiteral("划线价 6999元")};
}

void TestFollow::eachReportSaysWhatIsOnTheScreen()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(bool, web);
    QFETCH(QString, cells);
    QFETCH(QStringList, at);
    QFETCH(QStringList, prices);
    const QString host = QStringLiteral("展示机-07");
    const QString path = writeSheet(QStringLiteral("台式机,%1,%2\n").arg(host, cells));
    const QByteArray sheetBytes = bytesOf(path);
    QFile::copy(path, m_home->filePath(QStringLiteral("sheet.csv")));
    SheetServer server(m_home->path());
    QVERIFY(server.running());
    const QString shared = m_home->filePath(QStringLiteral("门店共享"));
    QVERIFY(QDir().mkpath(shared));
    const Run run = follow(QStringList{web ? server.url("/sheet.csv") : path, QStringLiteral("--name"), host,
                                       QStringLiteral("--report"), shared} +
                           at);
    QVERIFY2(run.status == 0, qPrintable(run.output + run.errors));

    const std::optional<follow::MachineReport> report = reportIn(shared, host);
    QVERIFY(report);
    const std::optional<follow::FollowStatus> kept = status();
    QVERIFY(kept);
    const platform::SheetReading sheet = platform::readSheet(path);
    QVERIFY(sheet.sheet);
    QCOMPARE(report->host, host);
    QCOMPARE(report->atGiven, !at.isEmpty());
    QCOMPARE(report->status.row, 2);
    QCOMPARE(report->status.rowDigest, follow::rowDigest(*sheet.sheet, 2));
    QCOMPARE(report->status.sheetVersion,
             web ? QStringLiteral("\"%1\"").arg(QString::fromLatin1(
                       QCryptographicHash::hash(sheetBytes, QCryptographicHash::Sha1).toHex()))
                 : QStringLiteral("sha256:") +
                       QString::fromLatin1(
                           QCryptographicHash::hash(sheetBytes, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(report->status.pricesDrawn, prices);
    QVERIFY(report->stillShown);
    QVERIFY(report->reportProblem.isEmpty());

    // The picture as the desktop shows it: its own SHA-256, a thumbnail a JPEG 320 pixels wide.
    QCOMPARE(report->pictures.size(), qsizetype(1));
    const follow::ShownPicture& picture = report->pictures.constFirst();
    const QString sha256 = history::fileSha256(shownPicture());
    QCOMPARE(picture.sha256, sha256);
    QCOMPARE(report->status.pictureDigests, QStringList{sha256});
    QCOMPARE(picture.size, QSize(2560, 1440));
    QVERIFY(picture.thumbnail.startsWith("\xff\xd8\xff"));
    QImage thumbnail;
    QVERIFY(thumbnail.loadFromData(picture.thumbnail, "JPEG"));
    QCOMPARE(thumbnail.size(), QSize(320, 180));
    QCOMPARE(report->lastDay.size(), qsizetype(1));
    QCOMPARE(report->lastDay[0].sha256, sha256);
    QCOMPARE(report->lastDay[0].row, 2);

    // The status says it in a line or two.
    const Run said = follow({QStringLiteral("--status")});
    QVERIFY2(said.output.contains(QStringLiteral("壁纸的 SHA-256：") + sha256), qPrintable(said.output));
    QVERIFY2(said.output.contains(QStringLiteral("画的是表格的这一版：") + report->status.sheetVersion),
             qPrintable(said.output));

    // And the history keeps what was shown, thumbnail and all.
    QProcess shown;
    shown.setProcessEnvironment(environment());
    const QString thumbnails = m_home->filePath(QStringLiteral("缩略图"));
    shown.start(qEnvironmentVariable("WALLPAPER_BINARY"),
                {QStringLiteral("history"), QStringLiteral("--shown"), QStringLiteral("--name"), host,
                 QStringLiteral("--thumbnail"), thumbnails});
    QVERIFY(shown.waitForFinished(30000));
    const QString output = QString::fromUtf8(shown.readAllStandardOutput());
    QVERIFY2(shown.exitCode() == 0, qPrintable(output + QString::fromUtf8(shown.readAllStandardError())));
    QVERIFY2(output.contains(QStringLiteral("SHA-256：") + sha256), qPrintable(output));
    QCOMPARE(bytesOf(QDir(thumbnails).filePath(host + QStringLiteral(".jpg"))), picture.thumbnail);
}

void TestFollow::aReportThatCannotBeWrittenIsSaid()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    const QString me = QSysInfo::machineHostName();
    const QString sheet = writeSheet(QStringLiteral("台式机,%1,家悦,M500,5999,,,\n").arg(me));
    const QString shared = m_home->filePath(QStringLiteral("门店共享"));
    testing::SmallFilesystem filesystem(shared, 1 << 20);
    if (!filesystem.isMounted()) {
        QSKIP("mounting a tmpfs needs root");
    }
    QCOMPARE(follow({sheet, QStringLiteral("--report"), shared}).status, 0);
    const auto remount = [&](unsigned long flags) {
        return ::mount(nullptr, QFile::encodeName(shared).constData(), nullptr, MS_REMOUNT | flags, nullptr);
    };
    QCOMPARE(remount(MS_RDONLY), 0);

    // The wallpaper is set all the same; --status says why the shop does not see it.
    const Run unreported = follow({sheet, QStringLiteral("--report"), shared});
    QVERIFY2(unreported.status == 0, qPrintable(unreported.errors));
    Run said = follow({QStringLiteral("--status")});
    const qsizetype line = said.output.indexOf(QStringLiteral("上次报告没有写成："));
    QVERIFY2(line >= 0 && said.output.indexOf(shared, line) > line, qPrintable(said.output));
    const QString problem = status()->reportProblem;
    QVERIFY(!problem.isEmpty());

    // The next report that can be written says it too; the status no longer does.
    QCOMPARE(remount(0), 0);
    QCOMPARE(follow({sheet, QStringLiteral("--report"), shared}).status, 0);
    const std::optional<follow::MachineReport> report = reportIn(shared, me);
    QVERIFY(report);
    QCOMPARE(report->reportProblem, problem);
    said = follow({QStringLiteral("--status")});
    QVERIFY2(!said.output.contains(QStringLiteral("上次报告没有写成")), qPrintable(said.output));
}

void TestFollow::aReportOfTwo4KMonitorsStaysSmall()
{
    const QString host = QStringLiteral("展示机-4K");
    const QString path =
        writeSheet(QStringLiteral("台式机,%1,家悦,M500,5999,6999,4599,限时特惠\n").arg(host));
    follow::FollowRequest request;
    request.source = path;
    request.name = host;
    request.monitors = {{QStringLiteral("HDMI-1"), QSize(3840, 2160)},
                        {QStringLiteral("DP-1"), QSize(4096, 2160)}};
    request.screen = follow::largestMonitor(request.monitors);
    request.at = QDateTime::currentDateTime();
    request.folder = m_home->filePath(QStringLiteral("follow"));
    request.reportFolder = m_home->filePath(QStringLiteral("门店共享"));
    request.every = std::chrono::seconds(60);
    QVERIFY(QDir().mkpath(request.folder));
    QVERIFY(QDir().mkpath(request.reportFolder));
    // A day of settings in the local log, with long names: the report leaves out what does not fit.
    QJsonArray log;
    for (int i = 0; i < 199; ++i) {
        log.append(QJsonObject{
            {QStringLiteral("at"), request.at.addSecs(-60 * (200 - i)).toString(Qt::ISODateWithMs)},
            {QStringLiteral("row"), 2},
            {QStringLiteral("product"), QString(60, QChar(0x5bb6))},
            {QStringLiteral("price"), QStringLiteral("4599元")},
            {QStringLiteral("sha256"), QString(64, QLatin1Char('a'))},
        });
    }
    QFile logFile(QDir(request.folder).filePath(QStringLiteral("shown-log.json")));
    QVERIFY(logFile.open(QIODevice::WriteOnly));
    logFile.write(QJsonDocument(log).toJson());
    logFile.close();
    const platform::SheetReading sheet = platform::readSheet(path);
    QVERIFY(sheet.sheet);
    const follow::RowReading row = follow::readRow(*sheet.sheet, request);
    QVERIFY2(row.job, qPrintable(row.problem));
    MonitorsBackend backend;
    const follow::FollowOutcome outcome = follow::showRow(*row.job, request, &backend, {}, row);
    QVERIFY2(outcome.shown, qPrintable(outcome.message));

    std::optional<follow::MachineReport> report = reportIn(request.reportFolder, host);
    QVERIFY(report);
    QCOMPARE(report->pictures.size(), qsizetype(2));
    QCOMPARE(report->pictures[0].monitor, QStringLiteral("DP-1"));
    QCOMPARE(report->pictures[1].monitor, QStringLiteral("HDMI-1"));
    for (const follow::ShownPicture& picture : std::as_const(report->pictures)) {
        QImage thumbnail;
        QVERIFY(thumbnail.loadFromData(picture.thumbnail, "JPEG"));
        QCOMPARE(thumbnail.width(), 320);
    }
    QCOMPARE(report->pictures[0].size, QSize(4096, 2160));
    // The newest entries kept, this setting's last among them.
    QVERIFY(!report->lastDay.isEmpty() && report->lastDay.size() < 200);
    QCOMPARE(report->lastDay.constLast().sha256, outcome.status.pictureDigests.constLast());
    QVERIFY(report->stillShown);

    // Someone put another picture on the desktop: the next report says so.
    backend.shown = QStringList{m_home->filePath(QStringLiteral("别的.png"))};
    follow::keepStatus(request, outcome.status, backend.shown);
    report = reportIn(request.reportFolder, host);
    QVERIFY(report);
    QVERIFY(!report->stillShown);
}

QTEST_MAIN(TestFollow)
#include "tst_follow.moc"
