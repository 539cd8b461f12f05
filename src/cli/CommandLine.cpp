#include "cli/CommandLine.h"

#include "cli/BatchCommand.h"
#include "cli/CatalogCommand.h"
#include "cli/FollowCommand.h"
#include "cli/Print.h"
#include "core/follow/FleetReport.h"
#include "core/hardware/HardwareReader.h"
#include "core/page/FormLabels.h"
#include "core/page/PageFields.h"
#include "core/page/Pages.h"
#include "core/sheet/Csv.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QSysInfo>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

using cli::print;

int printHardware(bool csv)
{
    const QList<platform::HardwareReading> readings = platform::readThisMachine();
    QStringList header;
    QStringList row;
    if (csv) {
        // Which machine and which page: a row gathered from each machine is followed as it is,
        // by its 主机名 (as follow looks itself up) and drawn on its page.
        header << kCategoryLabel.toString() << kHostNameLabel.toString();
        row << pageEntry(platform::hasSystemBattery() ? Page::Notebook : Page::Desktop).word.toString()
            << QSysInfo::machineHostName();
    }
    for (const platform::HardwareReading& reading : readings) {
        const QString label = hardwareLabel(reading.kind);
        if (!reading.field.isRead()) {
            // What could not be read is said, never guessed; on the standard error where CSV goes out.
            print(csv ? stderr : stdout, reading.field.problem + QLatin1Char('\n'));
        } else if (!csv) {
            print(stdout, label + QStringLiteral("：") + reading.field.value + QLatin1Char('\n'));
        }
        header << label;
        row << reading.field.value;
    }
    if (csv) {
        print(stdout,
              platform::csvLine(header) + QLatin1Char('\n') + platform::csvLine(row) + QLatin1Char('\n'));
    }
    return 0;
}

// "fleet DIR": every display machine's report in the shop's folder, a line each.
int printFleet(const QStringList& arguments)
{
    if (arguments.size() != 1 || arguments.front().startsWith(QLatin1Char('-'))) {
        print(
            arguments.contains(QStringLiteral("--help")) ? stdout : stderr,
            QStringLiteral("用法：murello-wallpaper fleet 文件夹\n"
                           "列出文件夹里每台展示机（follow --report 写的）显示的商品、价格、更新时间和状态；"
                           "两个读取间隔没有报告的标为“失联”。\n"));
        return arguments.contains(QStringLiteral("--help")) ? 0 : 2;
    }
    const QString folder = arguments.front();
    if (!QFileInfo(folder).isDir()) {
        print(stderr, QStringLiteral("murello-wallpaper fleet：文件夹“%1”不存在。\n").arg(folder));
        return 2;
    }
    const QList<follow::FleetLine> lines = follow::readFleet(folder, QDateTime::currentDateTime());
    if (lines.isEmpty()) {
        print(stdout, QStringLiteral("文件夹里还没有展示机的报告。\n"));
        return 0;
    }
    print(stdout, follow::fleetText(lines));
    return 0;
}

} // namespace

std::optional<int> runCommandLine(int argc, char* argv[])
{
    if (argc <= 1) {
        return std::nullopt;
    }
    // The batch draws texts, which needs a GUI application; on the offscreen platform it needs no
    // display, over SSH or in a container as well as on the desktop.
    cli::keepQtNotesOffTheOutput();
    // A reader that goes away ("… | head") stops the printing, not the work; a file past the size
    // limit fails its row instead of ending the run.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    const bool batch = std::string_view(argv[1]) == "batch";
    const bool follow = std::string_view(argv[1]) == "follow";
    QStringList followArguments;
    for (int at = 2; follow && at < argc; ++at) {
        followArguments << QString::fromLocal8Bit(argv[at]);
    }
    // The follow command's arguments are its own: the application is given none, or Qt would take
    // "--name" and the like for itself.
    static int programOnly = 1;
    std::unique_ptr<QCoreApplication> application;
    if (follow && followNeedsNoDisplay(followArguments)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(programOnly, argv);
    } else if (batch) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else if (follow) {
        // The screens' sizes come from the session's own display; without one there is no desktop
        // to set a wallpaper on (and Qt would stop the program).
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            std::fputs("murello-wallpaper follow：没有图形界面（DISPLAY 和 WAYLAND_DISPLAY 都没有设置），"
                       "要在展示机的桌面会话里运行。\n",
                       stderr);
            return 2;
        }
        application = std::make_unique<QGuiApplication>(programOnly, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Chinese like the window, Qt's own words ("Usage", "Options") included.
    QTranslator qtTranslations;
    if (qtTranslations.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTranslations);
    }
    QCoreApplication::setApplicationName(QStringLiteral("murello-wallpaper"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MURELLO_VERSION));
    if (batch) {
        QStringList arguments = QCoreApplication::arguments();
        arguments.removeAt(1);
        return runBatchCommand(arguments);
    }
    if (follow) {
        return runFollowCommand(QStringList{QCoreApplication::arguments().value(0)} + followArguments);
    }
    if (std::string_view(argv[1]) == "fleet") {
        return printFleet(QCoreApplication::arguments().mid(2));
    }
    if (std::string_view(argv[1]) == "catalog") {
        QStringList arguments = QCoreApplication::arguments();
        arguments.removeAt(1);
        return runCatalogCommand(arguments);
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Murello 桌面壁纸定制。不带参数时打开窗口。\n"
        "\n"
        "例子：\n"
        "  murello-wallpaper --hardware          列出本机的配置，每行一项\n"
        "  murello-wallpaper --hardware --csv    同样的配置连同类别和主机名，作为表格的标题行和一行数据\n"
        "  murello-wallpaper batch 价目表.xlsx --out 壁纸\n"
        "                                        按表格的每一行生成一张壁纸（详见 batch --help）\n"
        "  murello-wallpaper batch --template all > 价目表.csv\n"
        "                                        写出要填写的表格模板\n"
        "  murello-wallpaper follow 价目表.xlsx  把表格里本机（按主机名）的那一行设为壁纸\n"
        "                                        （详见 follow --help）\n"
        "  murello-wallpaper fleet /mnt/门店/状态  列出各台展示机的报告（follow --report 写的）\n"
        "  murello-wallpaper catalog --import 型号库.xlsx\n"
        "                                        换成门店自己的型号和卖点（详见 catalog --help）"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("显示这段说明。"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("显示版本号。"));
    const QCommandLineOption hardware(
        QStringLiteral("hardware"),
        QStringLiteral("读取本机的处理器、内存、硬盘、显卡、显示器、操作系统和网卡，"
                       "按门店价签的写法输出，不需要图形界面。"));
    const QCommandLineOption csv(
        QStringLiteral("csv"),
        QStringLiteral("与 --hardware 一起用：输出表格（CSV），列名与批量生成的表格相同。"));
    parser.addOptions({help, version, hardware, csv});
    if (!parser.parse(QCoreApplication::arguments())) {
        print(stderr,
              QStringLiteral("murello-wallpaper：%1\n请用 --help 查看用法。\n").arg(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        print(stdout, cli::helpText(parser.helpText(), QStringLiteral("murello-wallpaper")));
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("murello-wallpaper %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (parser.isSet(csv) && !parser.isSet(hardware)) {
        print(stderr,
              QStringLiteral(
                  "murello-wallpaper：--csv 要和 --hardware 一起用：murello-wallpaper --hardware --csv\n"));
        return 2;
    }
    if (!parser.positionalArguments().isEmpty() || !parser.isSet(hardware)) {
        print(stderr, QStringLiteral("murello-wallpaper：不认识的用法。请用 --help 查看用法。\n"));
        return 2;
    }
    return printHardware(parser.isSet(csv));
}
