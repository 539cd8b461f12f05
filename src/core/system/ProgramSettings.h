#pragma once

#include <QSettings>

namespace platform {

// The program's own settings, in the user's configuration folder.
inline QSettings programSettings()
{
    return QSettings(QStringLiteral("Murello"), QStringLiteral("murello-wallpaper"));
}

} // namespace platform
