#pragma once

#include "core/backends/WallpaperBackend.h"

#include <QStringList>

namespace platform {

// Desktops set through one command with the path as an argument: LXQt's pcmanfm-qt, and feh on a
// plain X server.
class CommandBackend : public WallpaperBackend {
public:
    using Arguments = QStringList (*)(const QString& path);

    CommandBackend(Desktop desktop, QString program, Arguments arguments, SystemCommands& commands)
        : m_desktop(desktop)
        , m_program(std::move(program))
        , m_arguments(arguments)
        , m_commands(commands)
    {}
    Desktop desktop() const override { return m_desktop; }
    bool setWallpaper(const QString& path) override;

    static std::unique_ptr<CommandBackend> lxqt(SystemCommands& commands);
    static std::unique_ptr<CommandBackend> feh(SystemCommands& commands);

private:
    Desktop m_desktop;
    QString m_program;
    Arguments m_arguments;
    SystemCommands& m_commands;
};

} // namespace platform
