#include "core/backends/PlasmaBackend.h"

#include "core/backends/ScriptLiterals.h"

namespace platform {

bool PlasmaBackend::setWallpaper(const QString& path)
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
                         QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"), {script})
               .has_value() ||
           fail(QStringLiteral("Plasma 桌面没有响应"));
}

} // namespace platform
