#include "cli/FollowCommand.h"

#include "cli/Print.h"
#include "core/backends/BackendLoader.h"
#include "core/backends/SystemCommands.h"
#include "core/follow/Follow.h"
#include "core/pricecard/PriceCard.h"
#include "core/wallpaper/Pages.h"
#include "core/wallpaper/WallpaperSize.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSysInfo>

namespace {

using cli::print;

int usageError(const QString& text)
{
    print(stderr,
          QStringLiteral("murello-wallpaper follow：%1\n请用 murello-wallpaper follow --help 查看用法。\n")
              .arg(text));
    return 2;
}

struct FollowOptions {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示这段说明。")};
    QCommandLineOption name{QStringLiteral("name"),
                            QStringLiteral("画“主机名”列是这个名称的行（不写时用本机的主机名 %1）。")
                                .arg(QSysInfo::machineHostName()),
                            QStringLiteral("名称")};
    QCommandLineOption row{QStringLiteral("row"),
                           QStringLiteral("画表格里这一行（行号，和表格软件里看到的一样）。"),
                           QStringLiteral("行号")};
    QCommandLineOption at{
        QStringLiteral("at"),
        QStringLiteral("按这个时间判断促销是否进行中，如 \"2026-12-20 10:00\"；不写时用现在。"),
        QStringLiteral("时间")};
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
        parser.addOptions({help, name, row, at, status});
    }
};

// This machine's largest screen in its own pixels; empty without one.
QSize largestScreen()
{
    QSize largest;
    for (const QScreen* const screen : QGuiApplication::screens()) {
        const QSize pixels = (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
        if (qint64(pixels.width()) * pixels.height() > qint64(largest.width()) * largest.height()) {
            largest = pixels;
        }
    }
    return largest;
}

} // namespace

bool followNeedsNoDisplay(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--status")) || arguments.contains(QStringLiteral("--help")) ||
           arguments.contains(QStringLiteral("-h"));
}

int runFollowCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const FollowOptions options;
    options.addTo(parser);
    if (!parser.parse(arguments)) {
        return usageError(parser.errorText());
    }
    if (parser.isSet(options.help)) {
        print(stdout, cli::helpText(parser.helpText(), QStringLiteral("murello-wallpaper follow")));
        return 0;
    }
    const QString folder = follow::followFolder();
    if (parser.isSet(options.status)) {
        const std::optional<follow::FollowStatus> status = follow::loadStatus(folder);
        print(stdout, status ? follow::statusText(*status) : QStringLiteral("这台机器还没有跟随过表格。\n"));
        return 0;
    }
    if (parser.positionalArguments().size() != 1) {
        return usageError(parser.positionalArguments().isEmpty() ? QStringLiteral("请给出门店的表格。")
                                                                 : QStringLiteral("一次只能跟随一个表格。"));
    }
    follow::FollowRequest request;
    request.source = QDir().absoluteFilePath(parser.positionalArguments().constFirst());
    request.folder = folder;
    request.name = parser.isSet(options.name) ? parser.value(options.name) : QSysInfo::machineHostName();
    if (parser.isSet(options.row)) {
        bool ok = false;
        request.row = parser.value(options.row).toInt(&ok);
        if (!ok || request.row < 1) {
            return usageError(QStringLiteral("--row 要写 1 起的行号。"));
        }
    }
    request.at = QDateTime::currentDateTime();
    if (parser.isSet(options.at)) {
        const pricecard::MomentReading at =
            pricecard::readMoment(parser.value(options.at), QDate::currentDate().year());
        if (!at.at) {
            return usageError(QStringLiteral("--at：%1。").arg(at.problem));
        }
        request.at = *at.at;
    }
    // The screen's own size; a screen of a shape no wallpaper is made for gets the page's design,
    // which the desktop fits in.
    request.screen = largestScreen();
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
