/*
 * Defaults shared by every command: no extra option checks, a core application, and help from the
 * parser's own text with the program's name. The usage error is printed with or without the
 * command's word.
 */
#include "cli/Command.h"

#include "cli/Print.h"

namespace cli {

std::optional<int> Command::readOptions(const QCommandLineParser&)
{
    return std::nullopt;
}

Application Command::application(const QCommandLineParser&) const
{
    return Application::Core;
}

QString Command::help(const QCommandLineParser& parser) const
{
    return helpText(parser.helpText(), commandLine());
}

int Command::usageError(const QString& text) const
{
    // An empty name means the program's own options. The message then names only the program, and
    // this path returns 2 itself.
    if (name().isEmpty()) {
        print(stderr, QStringLiteral("murello-wallpaper：%1\n请用 --help 查看用法。\n").arg(text));
        return 2;
    }
    return cli::usageError(name(), text);
}

QString Command::commandLine() const
{
    return name().isEmpty() ? QStringLiteral("murello-wallpaper")
                            : QStringLiteral("murello-wallpaper %1").arg(name());
}

} // namespace cli
