#include "platform/WallpaperBackends.h"

#include "platform/PlainAlias.h"
#include "platform/ScriptLiterals.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace platform {
namespace {

// A file URI with every character outside the unreserved set percent-encoded, quotes included.
QString fileUri(const QString& path)
{
    return QStringLiteral("file://") +
           QString::fromLatin1(QUrl::toPercentEncoding(path, QByteArrayLiteral("/")));
}

// Desktops that keep their background in GSettings: one key for the picture, one for its fit.
class GSettingsBackend : public WallpaperBackend {
public:
    struct Keys {
        Desktop desktop;
        QString schema;
        QStringList pictureKeys; // keys that are set when the schema has them
        bool takesUri;           // a file URI, else a plain path
    };

    GSettingsBackend(Keys keys, SystemCommands& commands)
        : m_keys(std::move(keys))
        , m_commands(commands)
    {}

    Desktop desktop() const override { return m_keys.desktop; }

    bool setWallpaper(const QString& path) override
    {
        const CommandResult listed = gsettings({QStringLiteral("list-keys"), m_keys.schema});
        if (!listed.succeeded()) {
            return false;
        }
        const QStringList present =
            QString::fromUtf8(listed.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString value = m_keys.takesUri ? fileUri(path) : path;
        bool setAny = false;
        for (const QString& key : m_keys.pictureKeys) {
            if (!present.contains(key)) {
                continue;
            }
            // A desktop ignores a write of the value it already has: clear it first, so that a new
            // picture saved under the old name is shown.
            const CommandResult current = gsettings({QStringLiteral("get"), m_keys.schema, key});
            if (current.succeeded() && parseGVariantString(QString::fromUtf8(current.output)) == value &&
                !set(key, QString())) {
                return false;
            }
            if (!set(key, value)) {
                return false;
            }
            setAny = true;
        }
        return setAny && set(QStringLiteral("picture-options"), QStringLiteral("scaled"));
    }

private:
    CommandResult gsettings(const QStringList& arguments)
    {
        return m_commands.run(QStringLiteral("gsettings"), arguments);
    }
    bool set(const QString& key, const QString& value)
    {
        return gsettings({QStringLiteral("set"), m_keys.schema, key, gvariantStringLiteral(value)})
            .succeeded();
    }

    Keys m_keys;
    SystemCommands& m_commands;
};

class PlasmaBackend : public WallpaperBackend {
public:
    explicit PlasmaBackend(SystemCommands& commands)
        : m_commands(commands)
    {}
    Desktop desktop() const override { return Desktop::Plasma; }

    bool setWallpaper(const QString& path) override
    {
        // FillMode 1 keeps the aspect ratio and fits the picture inside the screen. The empty
        // image first makes Plasma load the file again when only its content changed.
        const QString script =
            QStringLiteral("var image = %1;\n"
                           "var all = desktops();\n"
                           "for (var i = 0; i < all.length; i++) {\n"
                           "    var d = all[i];\n"
                           "    d.wallpaperPlugin = \"org.kde.image\";\n"
                           "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                           "    d.writeConfig(\"Image\", \"\");\n"
                           "    d.writeConfig(\"Image\", image);\n"
                           "    d.writeConfig(\"FillMode\", 1);\n"
                           "}\n")
                .arg(javaScriptStringLiteral(fileUri(path)));
        return m_commands.callDBus(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                                   QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"),
                                   {script});
    }

private:
    SystemCommands& m_commands;
};

class XfceBackend : public WallpaperBackend {
public:
    explicit XfceBackend(SystemCommands& commands)
        : m_commands(commands)
    {}
    Desktop desktop() const override { return Desktop::Xfce; }

    bool setWallpaper(const QString& path) override
    {
        const CommandResult listed = xfconf({QStringLiteral("-l")});
        if (!listed.succeeded()) {
            return false;
        }
        // Every monitor of every screen, and every workspace on it.
        static const QRegularExpression imageProperty(
            QStringLiteral("^/backdrop/screen[0-9]+/[^/]+/workspace[0-9]+/last-image$"));
        bool setAny = false;
        for (const QString& line : QString::fromUtf8(listed.output).split(QLatin1Char('\n'))) {
            const QString property = line.trimmed();
            if (!imageProperty.match(property).hasMatch()) {
                continue;
            }
            const CommandResult current = xfconf({QStringLiteral("-p"), property});
            QString currentPath = QString::fromUtf8(current.output);
            if (currentPath.endsWith(QLatin1Char('\n'))) {
                currentPath.chop(1);
            }
            if (current.succeeded() && currentPath == path &&
                !xfconf({QStringLiteral("-p"), property, QStringLiteral("-s"), QString()}).succeeded()) {
                return false;
            }
            const QString style =
                property.chopped(QStringLiteral("last-image").size()) + QStringLiteral("image-style");
            // Image style 4 scales the picture to fit, keeping its aspect ratio.
            if (!xfconf({QStringLiteral("-p"), property, QStringLiteral("-s"), path}).succeeded() ||
                !xfconf({QStringLiteral("-p"), style, QStringLiteral("-n"), QStringLiteral("-t"),
                         QStringLiteral("int"), QStringLiteral("-s"), QStringLiteral("4")})
                     .succeeded()) {
                return false;
            }
            setAny = true;
        }
        return setAny;
    }

private:
    CommandResult xfconf(QStringList arguments)
    {
        arguments.prepend(QStringLiteral("xfce4-desktop"));
        arguments.prepend(QStringLiteral("-c"));
        return m_commands.run(QStringLiteral("xfconf-query"), arguments);
    }

    SystemCommands& m_commands;
};

// Desktops set through one command with the path as an argument.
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
    bool setWallpaper(const QString& path) override
    {
        return m_commands.run(m_program, m_arguments(path)).succeeded();
    }

private:
    Desktop m_desktop;
    QString m_program;
    Arguments m_arguments;
    SystemCommands& m_commands;
};

// sway reads its command through a language of its own and then expands the file name as a shell
// word (wordexp, with command substitution allowed), with rules no quoting survives intact. So it
// never sees the user's path: it gets a link with a plain name that points at the picture.
class SwayBackend : public WallpaperBackend {
public:
    explicit SwayBackend(SystemCommands& commands)
        : m_commands(commands)
    {}
    Desktop desktop() const override { return Desktop::Sway; }

    bool setWallpaper(const QString& path) override
    {
        const QFileInfo picture(path);
        if (!picture.isFile() || !picture.isReadable()) {
            return false; // sway would answer success for a file it cannot read
        }
        const std::optional<QString> alias = plainAlias(path);
        if (!alias || !isPlainPath(*alias)) {
            return false;
        }
        // sway starts its background program anew on every bg command, so the picture is read
        // again even under the same name.
        if (!m_commands
                 .run(QStringLiteral("swaymsg"), {QStringLiteral("output"), QStringLiteral("*"),
                                                  QStringLiteral("bg"), *alias, QStringLiteral("fit")})
                 .succeeded()) {
            return false;
        }
        // sway's answers do not name the background it shows; what can be checked is that the
        // name it was given still leads to this picture.
        return QFileInfo(*alias).canonicalFilePath() == picture.canonicalFilePath();
    }

private:
    SystemCommands& m_commands;
};

QStringList lxqtArguments(const QString& path)
{
    return {QStringLiteral("--set-wallpaper=") + path, QStringLiteral("--wallpaper-mode=fit")};
}

QStringList fehArguments(const QString& path)
{
    // Scaled to fit with black borders; feh draws a new root pixmap on every call.
    return {QStringLiteral("--bg-max"), QStringLiteral("--no-xinerama"), path};
}

Desktop desktopNamed(const QString& name)
{
    const QString lower = name.trimmed().toLower();
    if (lower == QLatin1String("gnome") || lower.startsWith(QLatin1String("gnome-")) ||
        lower == QLatin1String("ubuntu") || lower == QLatin1String("unity") ||
        lower.startsWith(QLatin1String("budgie")) || lower == QLatin1String("pantheon")) {
        return Desktop::Gnome;
    }
    if (lower == QLatin1String("kde") || lower.startsWith(QLatin1String("plasma"))) {
        return Desktop::Plasma;
    }
    if (lower.startsWith(QLatin1String("xfce"))) {
        return Desktop::Xfce;
    }
    if (lower == QLatin1String("x-cinnamon") || lower == QLatin1String("cinnamon")) {
        return Desktop::Cinnamon;
    }
    if (lower == QLatin1String("mate")) {
        return Desktop::Mate;
    }
    if (lower == QLatin1String("lxqt")) {
        return Desktop::Lxqt;
    }
    if (lower == QLatin1String("sway")) {
        return Desktop::Sway;
    }
    return Desktop::None;
}

} // namespace

Desktop detectDesktop(const QProcessEnvironment& environment)
{
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION"}) {
        const QString value = environment.value(QString::fromLatin1(variable));
        for (const QString& name : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            if (const Desktop desktop = desktopNamed(name); desktop != Desktop::None) {
                return desktop;
            }
        }
    }
    if (environment.contains(QStringLiteral("SWAYSOCK"))) {
        return Desktop::Sway;
    }
    if (environment.contains(QStringLiteral("KDE_FULL_SESSION"))) {
        return Desktop::Plasma;
    }
    if (environment.contains(QStringLiteral("GNOME_DESKTOP_SESSION_ID"))) {
        return Desktop::Gnome;
    }
    if (environment.contains(QStringLiteral("MATE_DESKTOP_SESSION_ID"))) {
        return Desktop::Mate;
    }
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty()) {
        return Desktop::X11;
    }
    return Desktop::None;
}

std::unique_ptr<WallpaperBackend> makeWallpaperBackend(Desktop desktop, SystemCommands& commands)
{
    const QString pictureUri = QStringLiteral("picture-uri");
    switch (desktop) {
    case Desktop::Gnome:
        return std::make_unique<GSettingsBackend>(
            GSettingsBackend::Keys{desktop,
                                   QStringLiteral("org.gnome.desktop.background"),
                                   {pictureUri, QStringLiteral("picture-uri-dark")},
                                   true},
            commands);
    case Desktop::Cinnamon:
        return std::make_unique<GSettingsBackend>(
            GSettingsBackend::Keys{
                desktop, QStringLiteral("org.cinnamon.desktop.background"), {pictureUri}, true},
            commands);
    case Desktop::Mate:
        return std::make_unique<GSettingsBackend>(
            GSettingsBackend::Keys{
                desktop, QStringLiteral("org.mate.background"), {QStringLiteral("picture-filename")}, false},
            commands);
    case Desktop::Plasma:
        return std::make_unique<PlasmaBackend>(commands);
    case Desktop::Xfce:
        return std::make_unique<XfceBackend>(commands);
    case Desktop::Lxqt:
        return std::make_unique<CommandBackend>(desktop, QStringLiteral("pcmanfm-qt"), &lxqtArguments,
                                                commands);
    case Desktop::Sway:
        return std::make_unique<SwayBackend>(commands);
    case Desktop::X11:
        return std::make_unique<CommandBackend>(desktop, QStringLiteral("feh"), &fehArguments, commands);
    case Desktop::None:
        break;
    }
    return nullptr;
}

} // namespace platform
