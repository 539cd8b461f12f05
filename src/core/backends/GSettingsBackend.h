#pragma once

#include "core/backends/WallpaperBackend.h"

#include <QStringList>

namespace platform {

// Desktops that keep their background in GSettings (GNOME, Cinnamon, MATE, UKUI): one key for the
// picture, one for its fit.
class GSettingsBackend : public WallpaperBackend {
public:
    struct Keys {
        Desktop desktop;
        QStringList schemas;     // the first one installed is used
        QStringList pictureKeys; // keys that are set when the schema has them
        bool takesUri;           // a file URI, else a plain path
        QString lockSchema = {}; // the lock screen's picture, where the desktop has one
        QString lockKey = {};
    };

    GSettingsBackend(Keys keys, SystemCommands& commands)
        : m_keys(std::move(keys))
        , m_commands(commands)
    {}

    Desktop desktop() const override { return m_keys.desktop; }
    bool setWallpaper(const QString& path) override;
    bool hasLockScreen() const override { return !m_keys.lockSchema.isEmpty(); }
    bool setLockScreen(const QString& path) override;
    std::optional<QStringList> shownWallpapers() override;

private:
    CommandResult gsettings(const QStringList& arguments);
    // The picture keys the first installed schema has; it becomes m_schema.
    std::optional<QStringList> pictureKeys();
    bool set(const QString& key, const QString& value);
    // Sets key of schema to value, clearing it first when it holds value already (a desktop ignores
    // a write of the value it has, so a new picture under the old name would not be shown).
    bool setFresh(const QString& schema, const QString& key, const QString& value);

    Keys m_keys;
    SystemCommands& m_commands;
    QString m_schema;
};

} // namespace platform
