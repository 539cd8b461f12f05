#include "cli/CommandLine.h"

#include "cli/BatchCommand.h"
#include "cli/CatalogCommand.h"
#include "cli/Command.h"
#include "cli/FleetCommand.h"
#include "cli/FollowCommand.h"
#include "cli/HardwareCommand.h"
#include "cli/HistoryCommand.h"
#include "cli/Print.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <csignal>
#include <memory>

namespace {

// The command the first argument names; the program's own options when it names none.
std::unique_ptr<cli::Command> commandNamed(const QString& word)
{
    for (std::unique_ptr<cli::Command> (*const make)() :
         {&cli::batchCommand, &cli::followCommand, &cli::fleetCommand, &cli::catalogCommand,
          &cli::historyCommand}) {
        if (std::unique_ptr<cli::Command> command = make(); command->name() == word) {
            return command;
        }
    }
    return cli::hardwareCommand();
}

} // namespace

std::optional<int> runCommandLine(int argc, char* argv[])
{
    if (argc <= 1) {
        return std::nullopt;
    }
    cli::keepQtNotesOffTheOutput();
    // A reader that goes away ("… | head") stops the printing, not the work; a file past the size
    // limit fails its row instead of ending the run.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    QStringList arguments;
    for (int at = 0; at < argc; ++at) {
        arguments << QString::fromLocal8Bit(argv[at]);
    }
    const std::unique_ptr<cli::Command> command = commandNamed(arguments.at(1));
    if (!command->name().isEmpty()) {
        arguments.removeAt(1);
    }
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("显示这段说明。"));
    parser.addOption(help);
    command->describe(parser);
    // What is wrong with the command line is said before anything is tried, a display looked for
    // included: a usage error needs none.
    const bool parsed = parser.parse(arguments);
    const bool helping = parsed && parser.isSet(help);
    if (parsed && !helping) {
        if (const std::optional<int> status = command->readOptions(parser)) {
            return status;
        }
    }
    // The arguments are the command's own: the application is given none, or Qt would take "-name"
    // and the like for itself.
    static int programOnly = 1;
    std::unique_ptr<QCoreApplication> application;
    switch (parsed && !helping ? command->application(parser) : cli::Application::Core) {
    case cli::Application::Core:
        application = std::make_unique<QCoreApplication>(programOnly, argv);
        break;
    case cli::Application::Offscreen:
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(programOnly, argv);
        break;
    case cli::Application::Desktop:
        // The screens' sizes come from the session's own display; without one there is no desktop
        // to set a wallpaper on (and Qt would stop the program).
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            cli::print(stderr,
                       QStringLiteral("murello-wallpaper %1：没有图形界面（DISPLAY 和 WAYLAND_DISPLAY "
                                      "都没有设置），要在展示机的桌面会话里运行。\n")
                           .arg(command->name()));
            return 2;
        }
        application = std::make_unique<QGuiApplication>(programOnly, argv);
        break;
    }
    // Chinese like the window, Qt's own words ("Usage", "Options") included.
    QTranslator qtTranslations;
    if (qtTranslations.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTranslations);
    }
    QCoreApplication::setApplicationName(QStringLiteral("murello-wallpaper"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MURELLO_VERSION));
    if (!parsed) {
        // Once more, for the error in Chinese.
        static_cast<void>(parser.parse(arguments));
        return command->usageError(parser.errorText());
    }
    if (helping) {
        cli::print(stdout, command->help(parser));
        return 0;
    }
    return command->run(parser);
}
