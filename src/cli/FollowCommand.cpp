#include "cli/FollowCommand.h"

#include "cli/Print.h"
#include "core/backends/BackendLoader.h"
#include "core/backends/SystemCommands.h"
#include "core/catalog/ModelCatalog.h"
#include "core/follow/Autostart.h"
#include "core/follow/Dav.h"
#include "core/follow/FileLock.h"
#include "core/follow/Follow.h"
#include "core/follow/FollowWatch.h"
#include "core/page/Pages.h"
#include "core/pricecard/PriceCard.h"
#include "core/system/AtomicFile.h"
#include "core/system/LargeBuffers.h"
#include "core/system/UserFolders.h"
#include "core/wallpaper/WallpaperSize.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>

namespace {

using cli::print;

struct FollowOptions {
    QCommandLineOption name{QStringLiteral("name"),
                            QStringLiteral("画“主机名”列是这个名称的行（不写时用本机的主机名 %1）。")
                                .arg(QSysInfo::machineHostName()),
                            QStringLiteral("名称")};
    QCommandLineOption row{QStringLiteral("row"),
                           QStringLiteral("画表格里这一行（行号，和表格软件里看到的一样）。"),
                           QStringLiteral("行号")};
    QCommandLineOption sheet{QStringLiteral("sheet"), QStringLiteral("读 Excel 工作簿里这个名称的工作表。"),
                             QStringLiteral("工作表")};
    QCommandLineOption at{
        QStringLiteral("at"),
        QStringLiteral("按这个时间判断促销是否进行中，如 \"2026-12-20 10:00\"；不写时用现在。"),
        QStringLiteral("时间")};
    QCommandLineOption watch{
        QStringLiteral("watch"),
        QStringLiteral("一直运行，让壁纸保持最新：每隔一段时间（--every）和表格文件一改就重新读取，"
                       "促销开始和结束的那一分钟换壁纸，屏幕变了重画；内容没变时不重画。"
                       "读不到表格时保留上次的壁纸。登录时运行的就是这个。")};
    QCommandLineOption every{
        QStringLiteral("every"),
        QStringLiteral("与 --watch 一起用：多久重新读一次表格，如 30s、5m、1h（默认：网址上的表格 1m，"
                       "只问有没有改动，没改时服务器答复 304；表格文件 5m，文件一改就读）。"),
        QStringLiteral("间隔")};
    QCommandLineOption catalogSource{
        QStringLiteral("catalog"),
        QStringLiteral(
            "笔记本的型号和卖点用这个型号库（和表格一样是文件或网址，列为 型号、卖点1、卖点2、卖点3），"
            "与表格一起读取；不写时用本机的型号库。"),
        QStringLiteral("型号库")};
    QCommandLineOption subsidyRules{
        QStringLiteral("subsidy-rules"),
        QStringLiteral("国补的比例、上限和类别按这个补贴规则文件（JSON）算，代替内置的 2026 年全国规则。"),
        QStringLiteral("文件")};
    QCommandLineOption noRestore{
        QStringLiteral("no-restore"),
        QStringLiteral("与 --watch 一起用：有人把壁纸换成别的时不换回来（默认下次检查时换回）。")};
    QCommandLineOption report{
        QStringLiteral("report"),
        QStringLiteral("把本机的状态写成这个文件夹里的“主机名.json”（如门店共享的文件夹），"
                       "或用 WebDAV 写到网站上的这个文件夹（http:// 或 https:// 开头的网址），"
                       "用 murello-wallpaper fleet 文件夹或网址 查看所有展示机。"),
        QStringLiteral("文件夹或网址")};
    QCommandLineOption history{
        QStringLiteral("history"),
        QStringLiteral("把设上的每张壁纸记入这个价格记录文件，代替数据文件夹里的 price-history.sqlite。"),
        QStringLiteral("文件")};
    QCommandLineOption install{
        QStringLiteral("install"),
        QStringLiteral("不画壁纸，而是让本用户登录时自动运行 follow 表格 --watch（带上这里的 "
                       "--catalog、--sheet、--name、--row、--every、--report、--history、--subsidy-rules、"
                       "--no-restore、--strict、--match）。")};
    QCommandLineOption strict{
        QStringLiteral("strict"),
        QStringLiteral("严格核对划线价：无法核对的划线价（没有过去七天的成交或标价记录，或型号库里没有"
                       "这个型号的建议零售价）不画，保留上次的壁纸；不加时照画，并提示无法核对。")};
    QCommandLineOption match{
        QStringLiteral("match"),
        QStringLiteral(
            "把这一行写的配置（台式机：处理器、内存、硬盘、显卡、显示器；笔记本：CPU、内存、硬盘、显卡）"
            "和本机读到的配置（同 --hardware）对照：warn（默认）对照，照画，说明哪里不符；"
            "strict 不画与本机不符的行，保留上次的壁纸；off 不对照，也不读本机的配置。"
            "本机读不到的项、表格里空着的项不算不符。"),
        QStringLiteral("方式")};
    QCommandLineOption uninstall{QStringLiteral("uninstall"), QStringLiteral("取消登录时的自动运行。")};
    QCommandLineOption check{
        QStringLiteral("check"),
        QStringLiteral("不画壁纸，只读一遍表格和型号库，说明会画哪一行或为什么不能画；什么也不设置、不保存。"
                       "--install 装好之前就这样从主文件夹试运行一次。")};
    QCommandLineOption status{
        QStringLiteral("status"),
        QStringLiteral("不画壁纸，只说明现在显示的是哪一行、从何时起、上次读取和上次错误。")};

    void addTo(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(QStringLiteral(
            "让这台展示机显示门店表格里自己的那一行：按本机屏幕的尺寸画出，保存在用户的数据文件夹里，\n"
            "设为桌面壁纸。表格和批量生成用的一样，多一列“主机名”写每台展示机的主机名（不分大小写）。\n"
            "找不到这一行、有两行、或这一行有错时，说明原因，桌面上的壁纸保持不变。\n"
            "\n"
            "退出状态：0 已设为壁纸；1 没有设置，原来的壁纸不变；2 用法不对或没有图形界面。\n"
            "\n"
            "例子：\n"
            "  murello-wallpaper follow /mnt/门店/价目表.xlsx\n"
            "  murello-wallpaper follow 价目表.xlsx --name 展示机-07\n"
            "  murello-wallpaper follow --status"));
        parser.addPositionalArgument(QStringLiteral("表格"),
                                     QStringLiteral("门店的表格文件（.xlsx 或 .csv）。"),
                                     QStringLiteral("表格"));
        parser.addOptions({name, row, sheet, at, watch, every, catalogSource, subsidyRules, noRestore, strict,
                           match, report, history, install, uninstall, check, status});
    }
};

// Each connected monitor, by its output's name, in its own pixels.
std::vector<follow::Monitor> monitors()
{
    std::vector<follow::Monitor> monitors;
    for (const QScreen* const screen : QGuiApplication::screens()) {
        monitors.push_back(
            {screen->name(), (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize()});
    }
    return monitors;
}

// This machine's configuration as follow compares it: below "/", or below the folder
// MURELLO_HARDWARE_ROOT names (a copy of another machine's /proc and /sys, as the tests give), with the
// window system's screens for a monitor whose EDID cannot be read.
QList<platform::HardwareReading> thisMachine()
{
    const QString root = qEnvironmentVariable("MURELLO_HARDWARE_ROOT");
    QList<platform::ScreenSize> screens;
    // The offscreen platform's screen is made up: only a real one tells a monitor's size.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        for (const QScreen* const screen : QGuiApplication::screens()) {
            const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
            screens << platform::ScreenSize{pixels.width(), pixels.height(), screen->physicalSize().width(),
                                            screen->physicalSize().height()};
        }
    }
    return follow::readComparedHardware(QDir(root.isEmpty() ? QStringLiteral("/") : root), screens);
}

// The autostart entry holds the sheet's address as given, with any password in it, for it to work
// at login: readable by this user alone from its first byte, as the entry written in its place
// keeps the mode of the file it replaces.
bool madePrivate(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        QFile placeholder(path);
        if (!placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return false;
        }
    }
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Runs until the session ends, one at a time for each user.
int watch(const follow::FollowRequest& request, std::chrono::seconds every, bool restoring)
{
    // Let go by the system when the watch ends, however it ends.
    follow::FileLock lock(QDir(request.folder).filePath(QStringLiteral("watch.lock")));
    if (!lock.lock()) {
        if (lock.busy()) {
            print(stdout, QStringLiteral("已经有一个在跟随表格（进程 %1），这个退出。\n").arg(lock.holder()));
            return 0;
        }
        // Nothing could be drawn or kept here either: said, kept for --status where it can be, and
        // not taken for another watch.
        follow::FollowRequest failing = request;
        failing.every = every;
        follow::FollowStatus status = follow::loadStatus(request.folder).value_or(follow::FollowStatus());
        status.source = follow::displaySource(request.source);
        follow::failed(failing, status, lock.error());
        print(stderr, QStringLiteral("不能跟随表格：%1。\n").arg(lock.error()));
        return 1;
    }
    const QProcessEnvironment session = QProcessEnvironment::systemEnvironment();
    follow::FollowWatch watching(request, every, follow::sessionBackends(session), &monitors);
    watching.setRestoring(restoring);
    watching.setHardware(&thisMachine);
    QObject::connect(&watching, &follow::FollowWatch::said, [](const QString& line, bool failure) {
        print(failure ? stderr : stdout,
              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + line +
                  QLatin1Char('\n'));
    });
    // A screen added, removed or resized is drawn for at once.
    const auto screensChanged = [&watching] {
        watching.check(false);
    };
    const auto watchScreen = [&](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, &watching, screensChanged);
    };
    for (QScreen* const screen : QGuiApplication::screens()) {
        watchScreen(screen);
    }
    QObject::connect(qApp, &QGuiApplication::screenAdded, &watching, [&](QScreen* screen) {
        watchScreen(screen);
        screensChanged();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, &watching, screensChanged, Qt::QueuedConnection);
    QTimer::singleShot(0, &watching, [&watching] { watching.start(); });
    return QCoreApplication::exec();
}

// Runs command (follow …, --watch) once from the home folder in the dry mode; empty when it would
// follow there, else why not.
QString checkAtLogin(QStringList command)
{
    command.replace(command.indexOf(QStringLiteral("--watch")), QStringLiteral("--check"));
    QProcess check;
    check.setWorkingDirectory(QDir::homePath());
    check.start(QCoreApplication::applicationFilePath(), command);
    // Both sources fetched within their deadlines, and room.
    if (!check.waitForFinished(150'000)) {
        check.kill();
        check.waitForFinished();
        return QStringLiteral("试运行没有在 150 秒内结束。");
    }
    const QString errors = QString::fromUtf8(check.readAllStandardError()).trimmed();
    if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0) {
        return QStringLiteral("从主文件夹试运行这条命令不成功：%1")
            .arg(errors.isEmpty() ? QStringLiteral("退出状态 %1").arg(check.exitCode()) : errors);
    }
    return {};
}

class FollowCommand final : public cli::Command {
public:
    QString name() const override { return QStringLiteral("follow"); }
    void describe(QCommandLineParser& parser) const override { m_options.addTo(parser); }
    std::optional<int> readOptions(const QCommandLineParser& parser) override;
    cli::Application application(const QCommandLineParser& parser) const override;
    int run(const QCommandLineParser& parser) override;

private:
    const FollowOptions m_options;
    follow::FollowRequest m_read;                // the row, the report's folder and the moment, when given
    std::optional<std::chrono::seconds> m_every; // as given; else the source's own default
    follow::Matching m_matching = follow::Matching::Warn;
    QString m_subsidyRules; // the shop's subsidy rules in force, when given
};

std::optional<int> FollowCommand::readOptions(const QCommandLineParser& parser)
{
    const FollowOptions& options = m_options;
    if (parser.isSet(options.subsidyRules)) {
        if (const QString problem = pricecard::useSubsidyRulesFile(parser.value(options.subsidyRules));
            !problem.isEmpty()) {
            return usageError(QStringLiteral("--subsidy-rules：%1。").arg(problem));
        }
        // Found from here: at login the command starts in the home folder.
        m_subsidyRules = QDir().absoluteFilePath(parser.value(options.subsidyRules));
    }
    if (parser.isSet(options.row)) {
        bool ok = false;
        m_read.row = parser.value(options.row).toInt(&ok);
        if (!ok || m_read.row < 1) {
            return usageError(QStringLiteral("--row 要写 1 起的行号。"));
        }
    }
    if (parser.isSet(options.report)) {
        const QString report = parser.value(options.report);
        if (follow::isWebSource(report)) {
            // A chain's web server: checked as it is written to, so that a server down at login
            // stops no machine from showing its row.
            if (!follow::davCollection(report).isValid()) {
                return usageError(
                    QStringLiteral("--report：“%1”不是一个网址。").arg(follow::displaySource(report)));
            }
            m_read.reportFolder = report;
        } else {
            m_read.reportFolder = QDir().absoluteFilePath(report);
            if (!QFileInfo(m_read.reportFolder).isDir()) {
                return usageError(QStringLiteral("--report：文件夹“%1”不存在。").arg(m_read.reportFolder));
            }
        }
    }
    if (parser.isSet(options.at)) {
        const pricecard::MomentReading at =
            pricecard::readMoment(parser.value(options.at), QDate::currentDate().year());
        if (!at.at) {
            return usageError(QStringLiteral("--at：%1。").arg(at.problem));
        }
        m_read.at = *at.at;
        m_read.atGiven = true;
    }
    if (parser.isSet(options.match)) {
        const std::optional<follow::Matching> matching = follow::readMatching(parser.value(options.match));
        if (!matching) {
            return usageError(QStringLiteral("--match 要写 off、warn 或 strict。"));
        }
        m_matching = *matching;
    }
    if (parser.isSet(options.every)) {
        const std::optional<std::chrono::seconds> interval =
            follow::readInterval(parser.value(options.every));
        if (!interval) {
            return usageError(QStringLiteral("--every 要写 30s、5m 或 1h 这样的间隔（10 秒到 1 天）。"));
        }
        m_every = *interval;
    }
    // The watch's own options; the login entry carries them, and its dry run is given them too.
    const bool watching =
        parser.isSet(options.watch) || parser.isSet(options.install) || parser.isSet(options.check);
    for (const QCommandLineOption* const option : {&options.every, &options.noRestore}) {
        if (parser.isSet(*option) && !watching) {
            return usageError(
                QStringLiteral("--%1 只能和 --watch 一起用。").arg(option->names().constFirst()));
        }
    }
    // One heap for every thread: a watch that runs for weeks would otherwise keep a heap for each
    // thread that ever drew, and what each drawing frees is handed back after it. Set before the
    // display's own threads start, which would each keep one of their own from then on.
    if (parser.isSet(options.watch)) {
        platform::shareOneHeapBetweenThreads();
    }
    // A watch, and so the entry that starts one at login, reads the promotions as of their moment.
    if (parser.isSet(options.at) && parser.isSet(options.watch)) {
        return usageError(QStringLiteral("--at 不能和 --watch 一起用：一直运行时按当时的时间。"));
    }
    if (parser.isSet(options.at) && parser.isSet(options.install)) {
        return usageError(QStringLiteral("--at 不能和 --install 一起用：登录时一直运行，按当时的时间。"));
    }
    return std::nullopt;
}

// The status, the login entry and the dry run need no display; drawing for the screens does.
cli::Application FollowCommand::application(const QCommandLineParser& parser) const
{
    for (const QCommandLineOption* const option :
         {&m_options.status, &m_options.install, &m_options.uninstall, &m_options.check}) {
        if (parser.isSet(*option)) {
            return cli::Application::Offscreen;
        }
    }
    return cli::Application::Desktop;
}

int FollowCommand::run(const QCommandLineParser& parser)
{
    const FollowOptions& options = m_options;
    const QString folder = follow::followFolder();
    // Without a home the state would go under "/": said, and nothing done.
    if (folder.isEmpty()) {
        print(stderr, platform::userFolder(platform::UserFolderKind::Data).problem + QLatin1Char('\n'));
        return 1;
    }
    if (parser.isSet(options.status)) {
        bool keptAside = false;
        const std::optional<follow::FollowStatus> status = follow::loadLatestStatus(folder, &keptAside);
        print(stdout, status ? follow::statusText(*status) : QStringLiteral("这台机器还没有跟随过表格。\n"));
        if (keptAside) {
            print(stdout, QStringLiteral("注意：状态写不进“%1”，以上是这次登录里另外记下的。\n").arg(folder));
        }
        return 0;
    }
    if ((parser.isSet(options.uninstall) || parser.isSet(options.install)) &&
        follow::autostartPath().isEmpty()) {
        print(stderr, platform::userFolder(platform::UserFolderKind::Config).problem + QLatin1Char('\n'));
        return 1;
    }
    if (parser.isSet(options.uninstall)) {
        const QString entry = follow::autostartPath();
        if (!QFileInfo::exists(entry)) {
            print(stdout, QStringLiteral("登录时本来就不自动运行。\n"));
            return 0;
        }
        if (!QFile::remove(entry)) {
            print(stderr, QStringLiteral("删不掉“%1”。\n").arg(entry));
            return 1;
        }
        print(stdout, QStringLiteral("已取消登录时的自动运行（删除了“%1”）。\n").arg(entry));
        return 0;
    }
    if (parser.positionalArguments().size() != 1) {
        return usageError(parser.positionalArguments().isEmpty() ? QStringLiteral("请给出门店的表格。")
                                                                 : QStringLiteral("一次只能跟随一个表格。"));
    }
    // The shop's model catalog, or why the built-in one is used instead.
    if (const QString problem = catalog::useSavedCatalog(); !problem.isEmpty()) {
        print(stderr, problem + QLatin1Char('\n'));
    }
    follow::FollowRequest request;
    const QString source = parser.positionalArguments().constFirst();
    request.source = follow::isWebSource(source) ? source : QDir().absoluteFilePath(source);
    request.folder = folder;
    if (parser.isSet(options.catalogSource)) {
        const QString catalogSource = parser.value(options.catalogSource);
        request.catalogSource =
            follow::isWebSource(catalogSource) ? catalogSource : QDir().absoluteFilePath(catalogSource);
    }
    request.name = parser.isSet(options.name) ? parser.value(options.name) : QSysInfo::machineHostName();
    request.sheetName = parser.value(options.sheet);
    request.row = m_read.row;
    request.reportFolder = m_read.reportFolder;
    request.at = m_read.at.isValid() ? m_read.at : QDateTime::currentDateTime();
    request.atGiven = m_read.atGiven;
    request.checking.strict = parser.isSet(options.strict);
    request.matching = m_matching;
    if (parser.isSet(options.install)) {
        // The same command, watching, from wherever it is started at login.
        QStringList command{QStringLiteral("follow"), request.source, QStringLiteral("--watch")};
        if (!request.catalogSource.isEmpty()) {
            command << QStringLiteral("--catalog") << request.catalogSource;
        }
        for (const QCommandLineOption* const option :
             {&options.sheet, &options.name, &options.row, &options.every, &options.match}) {
            if (parser.isSet(*option)) {
                command << QStringLiteral("--") + option->names().constFirst() << parser.value(*option);
            }
        }
        // Every path as found from here: at login the command starts in the home folder.
        if (!request.reportFolder.isEmpty()) {
            command << QStringLiteral("--report") << request.reportFolder;
        }
        if (parser.isSet(options.history)) {
            command << QStringLiteral("--history") << QDir().absoluteFilePath(parser.value(options.history));
        }
        if (!m_subsidyRules.isEmpty()) {
            command << QStringLiteral("--subsidy-rules") << m_subsidyRules;
        }
        if (parser.isSet(options.noRestore)) {
            command << QStringLiteral("--no-restore");
        }
        if (request.checking.strict) {
            command << QStringLiteral("--strict");
        }
        // The entry's own command, run once as login would run it but drawing nothing: a command that
        // would fail there is not installed.
        if (const QString problem = checkAtLogin(command); !problem.isEmpty()) {
            print(stderr, QStringLiteral("没有设为登录时自动运行：%1\n").arg(problem));
            return 1;
        }
        const QString entry = follow::autostartPath();
        const bool existed = QFileInfo::exists(entry);
        if (!QDir().mkpath(QFileInfo(entry).absolutePath()) || !madePrivate(entry) ||
            imaging::writeFileAtomically(
                entry, follow::autostartEntry(QCoreApplication::applicationFilePath(), command).toUtf8()) !=
                imaging::SaveOk) {
            if (!existed) {
                QFile::remove(entry);
            }
            print(stderr, QStringLiteral("写不了“%1”。\n").arg(entry));
            return 1;
        }
        QStringList shown = command;
        for (QString& argument : shown) {
            argument = follow::displaySource(argument);
        }
        print(stdout, QStringLiteral("登录时会自动运行（%1）：murello-wallpaper %2\n")
                          .arg(entry, shown.join(QLatin1Char(' '))));
        return 0;
    }
    // Read once as the run starts; a watch reads it itself, and again as the hours pass.
    if (request.matching != follow::Matching::Off && !parser.isSet(options.watch)) {
        request.hardware = thisMachine();
    }
    if (parser.isSet(options.check)) {
        const follow::CheckOutcome checked = follow::checkFollow(request);
        print(checked.ok ? stdout : stderr, checked.message + QLatin1Char('\n'));
        return checked.ok ? 0 : 1;
    }
    // Every wallpaper set is recorded where the history can be written, and set all the same where not.
    const history::PriceHistory::Opening opened = history::PriceHistory::open(
        parser.isSet(options.history) ? QDir().absoluteFilePath(parser.value(options.history)) : QString());
    if (!opened.notice.isEmpty()) {
        print(stderr, opened.notice + QStringLiteral("。\n"));
    }
    if (!opened.problem.isEmpty()) {
        print(stderr, QStringLiteral("%1；设上的壁纸不记入价格记录。\n").arg(opened.problem));
    }
    request.history = opened.history;
    request.checking.evidence = pricecard::evidenceOf(opened.history);
    if (parser.isSet(options.watch)) {
        return watch(request, m_every.value_or(follow::defaultInterval(request.source)),
                     !parser.isSet(options.noRestore));
    }
    // The screen's own size; a screen of a shape no wallpaper is made for gets the page's design,
    // which the desktop fits in.
    request.monitors = monitors();
    request.screen = follow::largestMonitor(request.monitors);
    if (request.screen.isEmpty()) {
        return usageError(QStringLiteral("找不到屏幕。"));
    }
    if (const QString problem = wallpaperSizeProblem(request.screen); !problem.isEmpty()) {
        print(stderr, QStringLiteral("屏幕是 %1×%2：%3，按设计尺寸画。\n")
                          .arg(request.screen.width())
                          .arg(request.screen.height())
                          .arg(problem));
        request.screen = QSize();
    }

    platform::ProcessCommands commands;
    QString error;
    const auto backend =
        platform::sessionWallpaperBackend(QProcessEnvironment::systemEnvironment(), commands, &error);
    if (!backend && !error.isEmpty()) {
        return usageError(error);
    }
    const follow::FollowOutcome outcome = follow::followOnce(request, backend.get());
    print(outcome.shown ? stdout : stderr, outcome.message + QLatin1Char('\n'));
    return outcome.shown ? 0 : 1;
}

} // namespace

namespace cli {

std::unique_ptr<Command> followCommand()
{
    return std::make_unique<FollowCommand>();
}

} // namespace cli
