/*
 * Runs a single tool for each desktop; its arguments are built from the path by a plain function
 * that the lxqt and feh factories choose.
 */
#include "core/backends/CommandBackend.h"

namespace platform {
namespace {

QStringList lxqtArguments(const QString& path)
{
    // The path is joined to the option as one argument, not passed as a separate word.
    return {QStringLiteral("--set-wallpaper=") + path, QStringLiteral("--wallpaper-mode=fit")};
}

QStringList fehArguments(const QString& path)
{
    // Scaled to fit with black borders; feh draws a new root pixmap on every call.
    return {QStringLiteral("--bg-max"), QStringLiteral("--no-xinerama"), path};
}

} // namespace

bool CommandBackend::setWallpaper(const QString& path)
{
    const CommandResult result = m_commands.run(m_program, m_arguments(path));
    // A failed run records the tool's failure through fail, whose result is returned.
    return result.succeeded() || fail(toolFailure(m_program, result));
}

std::unique_ptr<CommandBackend> CommandBackend::lxqt(SystemCommands& commands)
{
    return std::make_unique<CommandBackend>(Desktop::Lxqt, QStringLiteral("pcmanfm-qt"), &lxqtArguments,
                                            commands);
}

std::unique_ptr<CommandBackend> CommandBackend::feh(SystemCommands& commands)
{
    return std::make_unique<CommandBackend>(Desktop::X11, QStringLiteral("feh"), &fehArguments, commands);
}

} // namespace platform
