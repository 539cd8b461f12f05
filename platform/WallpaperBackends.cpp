/*
 * Sets the desktop background through the tool or service each desktop uses, and chooses that way
 * from the session's environment. Each backend class implements setWallpaper for one desktop and
 * runs its tools and D-Bus calls through the shared SystemCommands. It records why it failed with
 * fail(), so callers read failureReason. detectDesktop reads the XDG and session variables,
 * MURELLO_WALLPAPER_BACKEND can override it through forcedDesktop, and makeWallpaperBackend maps
 * the result to a backend. sessionWallpaperBackend ties these together and wraps plain X11 and
 * unknown sessions in FallbackBackend, so the portal is tried first on every call.
 */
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

// What went wrong with a tool, in a few words for the user.
QString toolFailure(const QString& program, const CommandResult& result)
{
    // Three cases, checked in order: the program could not be started, it ran past its time limit,
    // or it exited with a failure code, which the message shows.
    if (!result.started) {
        return QStringLiteral("找不到设置背景用的程序 %1").arg(program);
    }
    if (result.timedOut) {
        return QStringLiteral("%1 没有在规定时间内完成").arg(program);
    }
    return QStringLiteral("%1 执行失败（返回值 %2）").arg(program).arg(result.exitCode);
}

// Desktops that keep their background in GSettings: one key for the picture, one for its fit.
class GSettingsBackend : public WallpaperBackend {
public:
    // What differs between the GSettings desktops; the backend's code is the same for all of them.
    struct Keys {
        Desktop desktop;
        QStringList schemas;     // the first one installed is used
        QStringList pictureKeys; // keys that are set when the schema has them
        bool takesUri;           // a file URI, else a plain path
    };

    GSettingsBackend(Keys keys, SystemCommands& commands)
        : m_keys(std::move(keys))
        , m_commands(commands)
    {}

    Desktop desktop() const override { return m_keys.desktop; }

    // Works in three stages. It finds the first listed schema that gsettings can list, writes the
    // picture into each of that schema's picture keys that actually exist, and then sets the fit.
    bool setWallpaper(const QString& path) override
    {
        QStringList present;
        // A schema whose listing fails is taken as not installed, and the next one is tried. A
        // tool that did not start or timed out ends the call at once instead of trying the rest.
        for (const QString& schema : m_keys.schemas) {
            const CommandResult listed = gsettings({QStringLiteral("list-keys"), schema});
            if (listed.succeeded()) {
                m_schema = schema;
                present = QString::fromUtf8(listed.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                break;
            }
            if (!listed.started || listed.timedOut) {
                return fail(toolFailure(QStringLiteral("gsettings"), listed));
            }
        }
        if (m_schema.isEmpty()) {
            // The message names every schema that was tried, for example both of UKUI's.
            return fail(QStringLiteral("桌面的背景设置（%1）没有安装")
                            .arg(m_keys.schemas.join(QStringLiteral("、"))));
        }
        const QString value = m_keys.takesUri ? fileUri(path) : path;
        bool setAny = false;
        // Keys missing from the listed schema are skipped, so a schema with only picture-uri still
        // gets that one. setAny records whether any key was written.
        for (const QString& key : m_keys.pictureKeys) {
            if (!present.contains(key)) {
                continue;
            }
            // A desktop ignores a write of the value it already has: clear it first, so that a new
            // picture saved under the old name is shown.
            const CommandResult current = gsettings({QStringLiteral("get"), m_schema, key});
            // The key is first written empty only when its current value reads back equal to the
            // new one. If that clearing write fails, the call stops with set's reason.
            if (current.succeeded() && parseGVariantString(QString::fromUtf8(current.output)) == value &&
                !set(key, QString())) {
                return false;
            }
            if (!set(key, value)) {
                return false;
            }
            setAny = true;
        }
        if (!setAny) {
            return fail(QStringLiteral("桌面的背景设置里没有图片这一项"));
        }
        // The fit goes last, on the same schema, and its result is the result of the whole call.
        return set(QStringLiteral("picture-options"), QStringLiteral("scaled"));
    }

private:
    CommandResult gsettings(const QStringList& arguments)
    {
        return m_commands.run(QStringLiteral("gsettings"), arguments);
    }
    // Writes value as a GVariant string literal. On failure it records the tool's message and
    // returns false, so callers can return its result directly.
    bool set(const QString& key, const QString& value)
    {
        const CommandResult result =
            gsettings({QStringLiteral("set"), m_schema, key, gvariantStringLiteral(value)});
        return result.succeeded() || fail(toolFailure(QStringLiteral("gsettings"), result));
    }

    Keys m_keys;
    SystemCommands& m_commands;
    QString m_schema;
};

// Sets the picture of every Plasma desktop by sending a script to the Plasma shell's
// evaluateScript method.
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
        return m_commands
                   .callDBus(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                             QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"),
                             {script})
                   .has_value() ||
               fail(QStringLiteral("Plasma 桌面没有响应"));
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

    // Lists every xfce4-desktop property. For each property that names a workspace's last image,
    // it writes the path and sets the neighbouring image-style.
    bool setWallpaper(const QString& path) override
    {
        const CommandResult listed = xfconf({QStringLiteral("-l")});
        // A failed listing has already been recorded inside xfconf, so the call only returns
        // false.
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
            // The output of -p ends with a newline, which is removed before the value is compared
            // with path.
            const CommandResult current = xfconf({QStringLiteral("-p"), property});
            QString currentPath = QString::fromUtf8(current.output);
            if (currentPath.endsWith(QLatin1Char('\n'))) {
                currentPath.chop(1);
            }
            // As in the GSettings case, a current value equal to path is first set to empty, so
            // writing the same path again still makes the desktop load the file.
            if (current.succeeded() && currentPath == path &&
                !xfconf({QStringLiteral("-p"), property, QStringLiteral("-s"), QString()}).succeeded()) {
                return false;
            }
            // The style key comes from the property's own path:
            // "/backdrop/screen0/monitor0/workspace0/last-image" gives
            // "/backdrop/screen0/monitor0/workspace0/image-style".
            const QString style =
                property.chopped(QStringLiteral("last-image").size()) + QStringLiteral("image-style");
            // Image style 4 scales the picture to fit, keeping its aspect ratio.
            if (!xfconf({QStringLiteral("-p"), property, QStringLiteral("-s"), path}).succeeded() ||
                !xfconf({QStringLiteral("-p"), style, QStringLiteral("-n"), QStringLiteral("-t"),
                         QStringLiteral("int"), QStringLiteral("-s"), QStringLiteral("4")})
                     .succeeded()) {
                // Either write failing ends the call. In the style write, -n creates the property
                // when it does not exist yet, and -t gives its type as int.
                return false;
            }
            setAny = true;
        }
        // When no listed property matches the pattern, the call fails with its own reason.
        return setAny || fail(QStringLiteral("没有找到显示器的背景设置"));
    }

private:
    // Runs xfconf-query on the xfce4-desktop channel; the two prepends put "-c xfce4-desktop"
    // before the caller's arguments. Every failed call records a reason, and the result is
    // returned either way so the caller decides what to do.
    CommandResult xfconf(QStringList arguments)
    {
        arguments.prepend(QStringLiteral("xfce4-desktop"));
        arguments.prepend(QStringLiteral("-c"));
        const CommandResult result = m_commands.run(QStringLiteral("xfconf-query"), arguments);
        if (!result.succeeded()) {
            fail(toolFailure(QStringLiteral("xfconf-query"), result));
        }
        return result;
    }

    SystemCommands& m_commands;
};

// Desktops set through one command with the path as an argument.
class CommandBackend : public WallpaperBackend {
public:
    using Arguments = QStringList (*)(const QString& path);

    // program is the tool to run, and arguments builds its argument list from the path, as
    // lxqtArguments and fehArguments do.
    CommandBackend(Desktop desktop, QString program, Arguments arguments, SystemCommands& commands)
        : m_desktop(desktop)
        , m_program(std::move(program))
        , m_arguments(arguments)
        , m_commands(commands)
    {}
    Desktop desktop() const override { return m_desktop; }
    bool setWallpaper(const QString& path) override
    {
        // The path reaches the tool only as an element of the argument list built by m_arguments.
        const CommandResult result = m_commands.run(m_program, m_arguments(path));
        return result.succeeded() || fail(toolFailure(m_program, result));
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

    // Checks the picture, makes a plain-named link to it, and sends bg with fit to every output.
    // It then confirms that the link still resolves to the same file.
    bool setWallpaper(const QString& path) override
    {
        const QFileInfo picture(path);
        if (!picture.isFile() || !picture.isReadable()) {
            // sway would answer success for a file it cannot read.
            return fail(QStringLiteral("图片文件读不到"));
        }
        const std::optional<QString> alias = plainAlias(path);
        // Fails unless plainAlias gives a name and isPlainPath accepts it. Only that name, never
        // path, is sent to swaymsg.
        if (!alias || !isPlainPath(*alias)) {
            return fail(QStringLiteral("无法为 sway 准备图片的链接"));
        }
        // sway starts its background program anew on every bg command, so the picture is read
        // again even under the same name.
        const CommandResult result =
            m_commands.run(QStringLiteral("swaymsg"), {QStringLiteral("output"), QStringLiteral("*"),
                                                       QStringLiteral("bg"), *alias, QStringLiteral("fit")});
        if (!result.succeeded()) {
            return fail(toolFailure(QStringLiteral("swaymsg"), result));
        }
        // sway's answers do not name the background it shows; what can be checked is that the
        // name it was given still leads to this picture.
        return QFileInfo(*alias).canonicalFilePath() == picture.canonicalFilePath() ||
               fail(QStringLiteral("图片在设置期间被换掉了"));
    }

private:
    SystemCommands& m_commands;
};

// Deepin's desktop: its Appearance service sets one picture per monitor, and its Display service
// lists the monitors. Both under the names of the newer releases, else the older ones.
class DdeBackend : public WallpaperBackend {
public:
    explicit DdeBackend(SystemCommands& commands)
        : m_commands(commands)
    {}
    Desktop desktop() const override { return Desktop::Dde; }

    // Tries the newer service names first, then the older ones. Only the first generation whose
    // Appearance name dbusNameHasOwner accepts is used, and the call ends with that generation's
    // result.
    bool setWallpaper(const QString& path) override
    {
        struct Generation {
            const char* appearance; // service, and path with "/" for "."
            const char* display;
            const char* monitor; // the interface of a monitor object
        };
        static constexpr Generation kGenerations[] = {
            {"org.deepin.dde.Appearance1", "org.deepin.dde.Display1", "org.deepin.dde.Display1.Monitor"},
            {"com.deepin.daemon.Appearance", "com.deepin.daemon.Display",
             "com.deepin.daemon.Display.Monitor"},
        };
        for (const Generation& generation : kGenerations) {
            const QString appearance = QString::fromLatin1(generation.appearance);
            if (!m_commands.dbusNameHasOwner(appearance)) {
                continue;
            }
            const QString display = QString::fromLatin1(generation.display);
            const QStringList monitors = monitorNames(display, QString::fromLatin1(generation.monitor));
            // No monitor names means nothing could be set, so this counts as a failure rather than
            // an empty success.
            if (monitors.isEmpty()) {
                return fail(QStringLiteral("深度桌面的显示服务没有列出显示器"));
            }
            // The desktop offers no choice of fit: it shows the picture as it always does.
            for (const QString& monitor : monitors) {
                // One call per monitor, with the monitor's name and the path. The first monitor
                // that fails stops the rest.
                if (!m_commands.callDBus(appearance, objectPath(appearance), appearance,
                                         QStringLiteral("SetMonitorBackground"), {monitor, path})) {
                    return fail(QStringLiteral("深度桌面的外观服务没有设置显示器 %1 的背景").arg(monitor));
                }
            }
            return true;
        }
        return fail(QStringLiteral("深度桌面的外观服务没有运行"));
    }

private:
    // Turns a service name into its object path: "org.deepin.dde.Display1" gives
    // "/org/deepin/dde/Display1".
    static QString objectPath(const QString& service)
    {
        return QLatin1Char('/') + QString(service).replace(QLatin1Char('.'), QLatin1Char('/'));
    }

    // Reads the display service's Monitors property as a list of object paths, then each object's
    // Name. A missing Monitors value gives no names, and a monitor whose Name is missing or empty
    // is left out.
    QStringList monitorNames(const QString& display, const QString& monitorInterface)
    {
        const auto paths =
            m_commands.dbusProperty(display, objectPath(display), display, QStringLiteral("Monitors"));
        QStringList names;
        for (const QString& monitor : paths ? paths->toStringList() : QStringList()) {
            const auto name =
                m_commands.dbusProperty(display, monitor, monitorInterface, QStringLiteral("Name"));
            if (name && !name->toString().isEmpty()) {
                names << name->toString();
            }
        }
        return names;
    }

    SystemCommands& m_commands;
};

// The XDG desktop portal's Wallpaper interface: whatever desktop implements it.
class PortalBackend : public WallpaperBackend {
public:
    explicit PortalBackend(SystemCommands& commands)
        : m_commands(commands)
    {}
    Desktop desktop() const override { return Desktop::Portal; }

    // Whether a portal with the Wallpaper interface answers on the session bus.
    static bool answers(SystemCommands& commands)
    {
        // Reading the interface's version property is the test: any value means a portal answered,
        // and no value means none did.
        return commands
            .dbusProperty(QStringLiteral("org.freedesktop.portal.Desktop"),
                          QStringLiteral("/org/freedesktop/portal/desktop"), kInterface,
                          QStringLiteral("version"))
            .has_value();
    }

    // Asks the portal to set only the background, without a preview. It passes an empty first
    // argument, the picture as a file URI, and the options.
    bool setWallpaper(const QString& path) override
    {
        const QVariantMap options{{QStringLiteral("set-on"), QStringLiteral("background")},
                                  {QStringLiteral("show-preview"), false}};
        const std::optional<uint> response = m_commands.callPortalRequest(
            kInterface, QStringLiteral("SetWallpaperURI"), {QString(), fileUri(path), options});
        if (!response) {
            return fail(QStringLiteral("桌面门户没有回应"));
        }
        // Response 0 counts as success and 1 as cancelled; any other code gets the general failure
        // message.
        return *response == 0 || fail(*response == 1 ? QStringLiteral("在桌面门户里取消了")
                                                     : QStringLiteral("桌面门户没有设置成功"));
    }

private:
    static inline const QString kInterface = QStringLiteral("org.freedesktop.portal.Wallpaper");
    SystemCommands& m_commands;
};

// A desktop we do not know: the portal where one answers, else the next way there is (feh on a
// plain X server), else nothing.
class FallbackBackend : public WallpaperBackend {
public:
    // next is the backend used when no portal answers; it may be null.
    FallbackBackend(std::unique_ptr<WallpaperBackend> next, SystemCommands& commands)
        : m_next(std::move(next))
        , m_commands(commands)
    {}
    // Reports next's desktop, or None, even when the portal is what sets the picture.
    Desktop desktop() const override { return m_next ? m_next->desktop() : Desktop::None; }

    bool setWallpaper(const QString& path) override
    {
        // The portal is asked anew on each call, so a portal that starts later in the session is
        // used from then on.
        if (PortalBackend::answers(m_commands)) {
            PortalBackend portal(m_commands);
            // A temporary PortalBackend does the work. Its failure reason is copied here because
            // the object ends with this call.
            return portal.setWallpaper(path) || fail(portal.failureReason());
        }
        if (!m_next) {
            return fail(QStringLiteral("没有识别出当前的桌面环境"));
        }
        // next keeps its own reason, which is copied here as well, so callers read every failure
        // from this object alone.
        return m_next->setWallpaper(path) || fail(m_next->failureReason());
    }

private:
    std::unique_ptr<WallpaperBackend> m_next;
    SystemCommands& m_commands;
};

// The path is joined to its option as one argument, for example "--set-wallpaper=/home/u/a.png".
QStringList lxqtArguments(const QString& path)
{
    return {QStringLiteral("--set-wallpaper=") + path, QStringLiteral("--wallpaper-mode=fit")};
}

QStringList fehArguments(const QString& path)
{
    // Scaled to fit with black borders; feh draws a new root pixmap on every call.
    return {QStringLiteral("--bg-max"), QStringLiteral("--no-xinerama"), path};
}

// Maps one entry of a desktop list after trimming and lowercasing it. "GNOME-Classic" and "ubuntu"
// both give Gnome, and "X-Cinnamon" gives Cinnamon. Anything unmatched gives None, so the caller
// moves on to the next entry.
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
    if (lower == QLatin1String("deepin") || lower == QLatin1String("dde")) {
        return Desktop::Dde;
    }
    if (lower == QLatin1String("ukui")) {
        return Desktop::Ukui;
    }
    return Desktop::None;
}

// The names that MURELLO_WALLPAPER_BACKEND accepts and that desktopName returns. None has no
// entry, so "none" cannot be forced.
constexpr std::pair<Desktop, const char*> kDesktopNames[] = {
    {Desktop::Gnome, "gnome"},       {Desktop::Plasma, "plasma"}, {Desktop::Xfce, "xfce"},
    {Desktop::Cinnamon, "cinnamon"}, {Desktop::Mate, "mate"},     {Desktop::Lxqt, "lxqt"},
    {Desktop::Sway, "sway"},         {Desktop::Dde, "dde"},       {Desktop::Ukui, "ukui"},
    {Desktop::Portal, "portal"},     {Desktop::X11, "x11"},
};

} // namespace

// A linear search of the table. None, the only desktop missing from it, gives "none".
QString desktopName(Desktop desktop)
{
    for (const auto& [known, name] : kDesktopNames) {
        if (known == desktop) {
            return QString::fromLatin1(name);
        }
    }
    return QStringLiteral("none");
}

// Three outcomes. Unset or blank gives nullopt, a name from the table gives its desktop, and any
// other value gives Desktop::None, with the error filled in when error is not null.
std::optional<Desktop> forcedDesktop(const QProcessEnvironment& environment, QString* error)
{
    const QString forced = environment.value(QStringLiteral("MURELLO_WALLPAPER_BACKEND")).trimmed().toLower();
    if (forced.isEmpty()) {
        return std::nullopt;
    }
    for (const auto& [desktop, name] : kDesktopNames) {
        if (forced == QLatin1String(name)) {
            return desktop;
        }
    }
    // The error lists every accepted name, in table order.
    QStringList names;
    for (const auto& entry : kDesktopNames) {
        names << QString::fromLatin1(entry.second);
    }
    if (error != nullptr) {
        *error = QStringLiteral("MURELLO_WALLPAPER_BACKEND 的值“%1”不是已知的设置方式（可用：%2）")
                     .arg(forced, names.join(QStringLiteral("、")));
    }
    return Desktop::None; // a backend of none: the error stands
}

// The three variables are read in order, and each may hold a colon-separated list:
// XDG_CURRENT_DESKTOP="ubuntu:GNOME" gives Gnome from its first entry. Only when no entry is known
// do the desktop-specific variables decide, and a non-empty DISPLAY alone then gives X11.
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

// GNOME and Cinnamon take file URIs, while MATE and UKUI take plain paths. UKUI lists two schemas,
// and the first one installed is used.
std::unique_ptr<WallpaperBackend> makeWallpaperBackend(Desktop desktop, SystemCommands& commands)
{
    const QString pictureUri = QStringLiteral("picture-uri");
    switch (desktop) {
    case Desktop::Gnome:
        return std::make_unique<GSettingsBackend>(
            GSettingsBackend::Keys{desktop,
                                   {QStringLiteral("org.gnome.desktop.background")},
                                   {pictureUri, QStringLiteral("picture-uri-dark")},
                                   true},
            commands);
    case Desktop::Cinnamon:
        return std::make_unique<GSettingsBackend>(
            GSettingsBackend::Keys{
                desktop, {QStringLiteral("org.cinnamon.desktop.background")}, {pictureUri}, true},
            commands);
    case Desktop::Mate:
        return std::make_unique<GSettingsBackend>(
            GSettingsBackend::Keys{desktop,
                                   {QStringLiteral("org.mate.background")},
                                   {QStringLiteral("picture-filename")},
                                   false},
            commands);
    case Desktop::Plasma:
        return std::make_unique<PlasmaBackend>(commands);
    case Desktop::Xfce:
        return std::make_unique<XfceBackend>(commands);
    case Desktop::Dde:
        return std::make_unique<DdeBackend>(commands);
    case Desktop::Ukui:
        // Its own schema where the desktop has one; newer releases draw MATE's.
        return std::make_unique<GSettingsBackend>(
            GSettingsBackend::Keys{
                desktop,
                {QStringLiteral("org.ukui.background"), QStringLiteral("org.mate.background")},
                {QStringLiteral("picture-filename")},
                false},
            commands);
    case Desktop::Portal:
        return std::make_unique<PortalBackend>(commands);
    case Desktop::Lxqt:
        return std::make_unique<CommandBackend>(desktop, QStringLiteral("pcmanfm-qt"), &lxqtArguments,
                                                commands);
    case Desktop::Sway:
        return std::make_unique<SwayBackend>(commands);
    case Desktop::X11:
        return std::make_unique<CommandBackend>(desktop, QStringLiteral("feh"), &fehArguments, commands);
    // None leaves the switch and reaches the null return.
    case Desktop::None:
        break;
    }
    return nullptr;
}

// A forced desktop is built as it is, even X11 or Portal, with no fallback. A forced unknown name
// arrives as None and so gives null.
std::unique_ptr<WallpaperBackend> sessionWallpaperBackend(const QProcessEnvironment& environment,
                                                          SystemCommands& commands, QString* error)
{
    if (const std::optional<Desktop> forced = forcedDesktop(environment, error)) {
        return makeWallpaperBackend(*forced, commands);
    }
    const Desktop detected = detectDesktop(environment);
    // Only a named desktop gets its backend directly. X11 and None go through FallbackBackend,
    // whose next is feh for X11 and null for None.
    if (detected != Desktop::X11 && detected != Desktop::None) {
        return makeWallpaperBackend(detected, commands);
    }
    return std::make_unique<FallbackBackend>(makeWallpaperBackend(detected, commands), commands);
}

} // namespace platform
