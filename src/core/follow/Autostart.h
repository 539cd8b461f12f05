#pragma once

#include <QString>
#include <QStringList>

// The entry that starts a command when this user logs in, as freedesktop.org's autostart has it:
// a desktop entry in $XDG_CONFIG_HOME/autostart.
namespace follow {

// Where the follow command's entry goes; empty without a config folder (platform::userFolder
// says why).
QString autostartPath();

// The entry that runs program with arguments at login. Each argument is quoted as the desktop
// entry format has it, so that no path or name can become another argument.
QString autostartEntry(const QString& program, const QStringList& arguments);

// The icon a desktop entry names for program: the one the package that holds program installed.
QString iconName(const QString& program);

// One argument as an Exec line takes it.
QString execArgument(const QString& argument);

} // namespace follow
