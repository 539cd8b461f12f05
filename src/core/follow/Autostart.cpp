#include "core/follow/Autostart.h"

#include "core/system/UserFolders.h"

namespace follow {

QString autostartPath()
{
    const QString config = platform::userFolder(platform::UserFolderKind::Config).path;
    return config.isEmpty() ? QString()
                            : config + QStringLiteral("/autostart/murello-wallpaper-follow.desktop");
}

QString execArgument(const QString& argument)
{
    // Inside double quotes the desktop entry format escapes ", `, $ and \ with a backslash; % is a field
    // code anywhere on the line, so a literal one is doubled. The value is then a string of the
    // file, whose own escaping doubles every backslash once more.
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += QLatin1Char('\\');
        } else if (c == u'%') {
            quoted += QLatin1Char('%');
        }
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString iconName(const QString& program)
{
    // The deepin/UOS store package names its icons by the store's lower-case app id and keeps the
    // program under its own folder; every other install names them by the desktop entry's id.
    const QString storeAppId = QStringLiteral("com.murello.wallpaper");
    return program.startsWith(QStringLiteral("/opt/apps/") + storeAppId + QLatin1Char('/'))
               ? storeAppId
               : QStringLiteral("com.murello.Wallpaper");
}

QString autostartEntry(const QString& program, const QStringList& arguments)
{
    QStringList exec{execArgument(program)};
    for (const QString& argument : arguments) {
        exec << execArgument(argument);
    }
    // A desktop entry is one line a key: a line break in an argument cannot be written.
    QString line = exec.join(QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Murello 展示机壁纸\n"
                          "Comment=按门店的表格让这台展示机的壁纸保持最新\n"
                          "Exec=%1\n"
                          "Icon=%2\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(line, iconName(program));
}

} // namespace follow
