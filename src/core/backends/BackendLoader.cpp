/*
 * Chooses and builds the wallpaper backend of a session. A name in MURELLO_WALLPAPER_BACKEND wins
 * and is taken as is; otherwise the desktop is read from the XDG session variables and a few
 * desktop-specific markers. Known desktops get their own backend directly, while an unrecognised
 * one or a bare X server is wrapped in a FallbackBackend that tries the portal first.
 * kDesktopNames is the single table of forcible names, shared by desktopName and forcedDesktop.
 */
#include "core/backends/BackendLoader.h"

#include "core/backends/CommandBackend.h"
#include "core/backends/DdeBackend.h"
#include "core/backends/FallbackBackend.h"
#include "core/backends/GSettingsBackend.h"
#include "core/backends/PlasmaBackend.h"
#include "core/backends/PortalBackend.h"
#include "core/backends/SwayBackend.h"
#include "core/backends/XfceBackend.h"

namespace platform {
namespace {

// Maps one session name, trimmed and compared in lower case, to a desktop; None lets detectDesktop
// try the next name or variable. Portal and X11 are never returned here: they are reached only by
// forcing or by the markers in detectDesktop.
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

// The names MURELLO_WALLPAPER_BACKEND accepts, in the order the error message lists them; None is
// absent, so desktopName gives it "none" and it cannot be forced.
constexpr std::pair<Desktop, const char*> kDesktopNames[] = {
    {Desktop::Gnome, "gnome"},       {Desktop::Plasma, "plasma"}, {Desktop::Xfce, "xfce"},
    {Desktop::Cinnamon, "cinnamon"}, {Desktop::Mate, "mate"},     {Desktop::Lxqt, "lxqt"},
    {Desktop::Sway, "sway"},         {Desktop::Dde, "dde"},       {Desktop::Ukui, "ukui"},
    {Desktop::Portal, "portal"},     {Desktop::X11, "x11"},
};

} // namespace

QString desktopName(Desktop desktop)
{
    for (const auto& [known, name] : kDesktopNames) {
        if (known == desktop) {
            return QString::fromLatin1(name);
        }
    }
    return QStringLiteral("none");
}

std::optional<Desktop> forcedDesktop(const QProcessEnvironment& environment, QString* error)
{
    // Trimmed and lowered first, so " Plasma " forces Desktop::Plasma.
    const QString forced = environment.value(QStringLiteral("MURELLO_WALLPAPER_BACKEND")).trimmed().toLower();
    if (forced.isEmpty()) {
        return std::nullopt;
    }
    for (const auto& [desktop, name] : kDesktopNames) {
        if (forced == QLatin1String(name)) {
            return desktop;
        }
    }
    QStringList names;
    for (const auto& entry : kDesktopNames) {
        names << QString::fromLatin1(entry.second);
    }
    // The message is written only when the caller gave somewhere to put it; the returned None is
    // the same either way.
    if (error != nullptr) {
        *error = QStringLiteral("MURELLO_WALLPAPER_BACKEND 的值“%1”不是已知的设置方式（可用：%2）")
                     .arg(forced, names.join(QStringLiteral("、")));
    }
    return Desktop::None; // a backend of none: the error stands
}

Desktop detectDesktop(const QProcessEnvironment& environment)
{
    // Variables are read in this order, each split on ':', and the first recognised name wins:
    // "ubuntu:GNOME" in XDG_CURRENT_DESKTOP gives Gnome from "ubuntu", and the later variables are
    // not read.
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION"}) {
        const QString value = environment.value(QString::fromLatin1(variable));
        for (const QString& name : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            if (const Desktop desktop = desktopNamed(name); desktop != Desktop::None) {
                return desktop;
            }
        }
    }
    // These markers count only when no variable names a known desktop; DISPLAY comes last, so any
    // marker outranks a plain X server.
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
    // Gnome lists the dark-style key beside picture-uri and adds a screensaver schema and key for
    // the lock screen; Cinnamon has one key and no lock schema; MATE and UKUI use picture-filename
    // with the flag false.
    const QString pictureUri = QStringLiteral("picture-uri");
    switch (desktop) {
    case Desktop::Gnome:
        return std::make_unique<GSettingsBackend>(
            GSettingsBackend::Keys{desktop,
                                   {QStringLiteral("org.gnome.desktop.background")},
                                   {pictureUri, QStringLiteral("picture-uri-dark")},
                                   true,
                                   QStringLiteral("org.gnome.desktop.screensaver"),
                                   pictureUri},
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
        return CommandBackend::lxqt(commands);
    case Desktop::Sway:
        return std::make_unique<SwayBackend>(commands);
    case Desktop::X11:
        return CommandBackend::feh(commands);
    case Desktop::None:
        break;
    }
    // Reached only for Desktop::None, so callers get null there.
    return nullptr;
}

std::unique_ptr<WallpaperBackend> sessionWallpaperBackend(const QProcessEnvironment& environment,
                                                          SystemCommands& commands, QString* error)
{
    // A forced backend is used bare and never wrapped in the fallback, even for portal or x11. An
    // unknown forced name yields None and so a null backend, with the error already set.
    if (const std::optional<Desktop> forced = forcedDesktop(environment, error)) {
        return makeWallpaperBackend(*forced, commands);
    }
    const Desktop detected = detectDesktop(environment);
    if (detected != Desktop::X11 && detected != Desktop::None) {
        return makeWallpaperBackend(detected, commands);
    }
    // X11 gives the fallback feh to try after the portal; None gives it a null next, so it fails
    // once no portal answers.
    return std::make_unique<FallbackBackend>(makeWallpaperBackend(detected, commands), commands);
}

} // namespace platform
