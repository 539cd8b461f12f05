#pragma once

#include <QLatin1StringView>
#include <QMetaType>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <span>

namespace platform {

// Every choice the program remembers between runs. Each has one row in the table of
// ProgramSettings.cpp: its name in the settings file, its type and its default.
enum class Setting {
    SaveFolder,
    WallpaperSize,
    CustomWallpaperSize,
    PreviewShown,
    ShrinkToFit,
    PriceCardShown,
    BatchSheet,
    BatchFolder,
    BatchFormat,
    BatchTemplateFolder,
    BatchSize,
    BatchAt,
    StrictCheck,
    SubsidyRules,
};

struct SettingEntry {
    Setting setting;
    // The key in the settings file: users' files already hold these, so they never change.
    QLatin1StringView key;
    QMetaType::Type type; // Bool, Int or QString
    // What is read where nothing (or nothing of the type) is stored; an invalid one leaves the
    // choice to the window (the preview is shown where the window with it fits the screen).
    QVariant fallback;
};

// The table, one entry per setting, in the order of the enum.
std::span<const SettingEntry> settingEntries();
const SettingEntry& settingEntry(Setting setting);

// The program's own settings, in the user's configuration folder. A value is read as its entry's
// type; one stored as something else (edited by hand, or by another program) reads as the default.
class ProgramSettings {
public:
    ProgramSettings();

    QVariant value(Setting setting) const;
    bool flag(Setting setting) const;
    int number(Setting setting) const;
    QString text(Setting setting) const;

    // Stores value if it is of the setting's type; false (and nothing stored) if not.
    bool setValue(Setting setting, const QVariant& value);

private:
    QSettings m_settings;
};

} // namespace platform
