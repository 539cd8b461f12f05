#include "core/backends/GSettingsBackend.h"

#include "core/backends/ScriptLiterals.h"

namespace platform {

bool GSettingsBackend::setWallpaper(const QString& path)
{
    QStringList present;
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
        return fail(
            QStringLiteral("桌面的背景设置（%1）没有安装").arg(m_keys.schemas.join(QStringLiteral("、"))));
    }
    const QString value = m_keys.takesUri ? fileUri(path) : path;
    bool setAny = false;
    for (const QString& key : m_keys.pictureKeys) {
        if (!present.contains(key)) {
            continue;
        }
        if (!setFresh(m_schema, key, value)) {
            return false;
        }
        setAny = true;
    }
    if (!setAny) {
        return fail(QStringLiteral("桌面的背景设置里没有图片这一项"));
    }
    return set(QStringLiteral("picture-options"), QStringLiteral("scaled"));
}

bool GSettingsBackend::setLockScreen(const QString& path)
{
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
