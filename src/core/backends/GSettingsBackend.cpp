/*
 * Writes wallpaper paths into gsettings keys by running the gsettings tool. pictureKeys finds the
 * first installed schema, remembers it in m_schema and keeps only the configured picture keys that
 * are present. setWallpaper, shownWallpapers and set all depend on that call having chosen
 * m_schema. setFresh writes each key so that a repeated value still changes.
 */
#include "core/backends/GSettingsBackend.h"

#include "core/backends/ScriptLiterals.h"

#include <QUrl>

namespace platform {

std::optional<QStringList> GSettingsBackend::pictureKeys()
{
    for (const QString& schema : m_keys.schemas) {
        // A run that fails means the schema is absent, so the next one is tried; a gsettings that
        // did not start or timed out ends the search.
        const CommandResult listed = gsettings({QStringLiteral("list-keys"), schema});
        if (listed.succeeded()) {
            m_schema = schema;
            QStringList keys;
            const QStringList present =
                QString::fromUtf8(listed.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // Kept in the configured order, so for Gnome picture-uri comes before picture-uri-dark
            // when both are present.
            for (const QString& key : m_keys.pictureKeys) {
                if (present.contains(key)) {
                    keys << key;
                }
            }
            if (keys.isEmpty()) {
                fail(QStringLiteral("桌面的背景设置里没有图片这一项"));
                return std::nullopt;
            }
            return keys;
        }
        if (!listed.started || listed.timedOut) {
            fail(toolFailure(QStringLiteral("gsettings"), listed));
            return std::nullopt;
        }
    }
    fail(QStringLiteral("桌面的背景设置（%1）没有安装").arg(m_keys.schemas.join(QStringLiteral("、"))));
    return std::nullopt;
}

bool GSettingsBackend::setWallpaper(const QString& path)
{
    const std::optional<QStringList> keys = pictureKeys();
    if (!keys) {
        return false;
    }
    const QString value = m_keys.takesUri ? fileUri(path) : path;
    for (const QString& key : *keys) {
        if (!setFresh(m_schema, key, value)) {
            return false;
        }
    }
    // Set in the chosen schema after every picture key is written.
    return set(QStringLiteral("picture-options"), QStringLiteral("scaled"));
}

std::optional<QStringList> GSettingsBackend::shownWallpapers()
{
    const std::optional<QStringList> keys = pictureKeys();
    if (!keys) {
        return std::nullopt;
    }
    QStringList shown;
    for (const QString& key : *keys) {
        const CommandResult current = gsettings({QStringLiteral("get"), m_schema, key});
        if (!current.succeeded()) {
            fail(toolFailure(QStringLiteral("gsettings"), current));
            return std::nullopt;
        }
        const std::optional<QString> value = parseGVariantString(QString::fromUtf8(current.output));
        // An unreadable value becomes an empty string, so the list stays aligned with the keys;
        // URIs are turned back into local paths.
        shown << (!value ? QString() : m_keys.takesUri ? QUrl(*value).toLocalFile() : *value);
    }
    return shown;
}

bool GSettingsBackend::setLockScreen(const QString& path)
{
    // Without a lock schema the base class decides.
    if (m_keys.lockSchema.isEmpty()) {
        return WallpaperBackend::setLockScreen(path);
    }
    const CommandResult listed = gsettings({QStringLiteral("list-keys"), m_keys.lockSchema});
    if (!listed.succeeded() ||
        !QString::fromUtf8(listed.output).split(QLatin1Char('\n')).contains(m_keys.lockKey)) {
        return fail(QStringLiteral("锁屏的设置（%1）没有安装").arg(m_keys.lockSchema));
    }
    return setFresh(m_keys.lockSchema, m_keys.lockKey, m_keys.takesUri ? fileUri(path) : path);
}

bool GSettingsBackend::setFresh(const QString& schema, const QString& key, const QString& value)
{
    const auto write = [&](const QString& text) {
        const CommandResult result =
            gsettings({QStringLiteral("set"), schema, key, gvariantStringLiteral(text)});
        return result.succeeded() || fail(toolFailure(QStringLiteral("gsettings"), result));
    };
    const CommandResult current = gsettings({QStringLiteral("get"), schema, key});
    // When the key already holds this value, an empty string is written first, so the final write
    // is a change rather than a repeat; a read that fails just leads to the plain write.
    if (current.succeeded() && parseGVariantString(QString::fromUtf8(current.output)) == value &&
        !write(QString())) {
        return false;
    }
    return write(value);
}

CommandResult GSettingsBackend::gsettings(const QStringList& arguments)
{
    return m_commands.run(QStringLiteral("gsettings"), arguments);
}

bool GSettingsBackend::set(const QString& key, const QString& value)
{
    const CommandResult result =
        gsettings({QStringLiteral("set"), m_schema, key, gvariantStringLiteral(value)});
    return result.succeeded() || fail(toolFailure(QStringLiteral("gsettings"), result));
}

} // namespace platform
