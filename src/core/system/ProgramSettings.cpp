#include "core/system/ProgramSettings.h"

#include <array>
#include <optional>

namespace platform {

namespace {

// An empty folder or sheet means none chosen yet: the window starts in the user's Pictures folder.
const std::array<SettingEntry, 14>& table()
{
    static const std::array<SettingEntry, 14> entries{{
        {Setting::SaveFolder, QLatin1StringView("saveFolder"), QMetaType::QString, QString()},
        // "design", "screen", or a width and height such as "2560x1600".
        {Setting::WallpaperSize, QLatin1StringView("wallpaper/size"), QMetaType::QString,
         QStringLiteral("design")},
        // The size last typed in, offered again in the list.
        {Setting::CustomWallpaperSize, QLatin1StringView("wallpaper/customSize"), QMetaType::QString,
         QString()},
        {Setting::PreviewShown, QLatin1StringView("preview/shown"), QMetaType::Bool, QVariant()},
        // The window's "自动缩小超长文字"; a batch starts from the same choice.
        {Setting::ShrinkToFit, QLatin1StringView("preview/shrinkToFit"), QMetaType::Bool, false},
        {Setting::PriceCardShown, QLatin1StringView("priceCard/shown"), QMetaType::Bool, false},
        {Setting::BatchSheet, QLatin1StringView("batch/sheet"), QMetaType::QString, QString()},
        {Setting::BatchFolder, QLatin1StringView("batch/folder"), QMetaType::QString, QString()},
        // The place of the file type in the batch's list.
        {Setting::BatchFormat, QLatin1StringView("batch/format"), QMetaType::Int, 0},
        {Setting::BatchTemplateFolder, QLatin1StringView("batch/templateFolder"), QMetaType::QString,
         QString()},
        // The batch's own size, spelt as the window's; a row's 尺寸 column still rules its row.
        {Setting::BatchSize, QLatin1StringView("batch/size"), QMetaType::QString, QStringLiteral("design")},
        // The moment a batch reads its promotions as of, as typed; empty: the moment it runs.
        {Setting::BatchAt, QLatin1StringView("batch/at"), QMetaType::QString, QString()},
        // A crossed-out price nothing is known to check against is refused, not drawn with a note;
        // the window and the batch share it.
        {Setting::StrictCheck, QLatin1StringView("priceCard/strict"), QMetaType::Bool, false},
        // The shop's own subsidy rules; empty: the built-in ones.
        {Setting::SubsidyRules, QLatin1StringView("priceCard/subsidyRules"), QMetaType::QString, QString()},
    }};
    return entries;
}

// The settings file keeps every value as text, except what was stored with a type of its own
// ("@Variant(...)", or a list where a comma stands unquoted).
std::optional<QVariant> readAs(const QVariant& stored, QMetaType::Type type)
{
    const bool isText = stored.typeId() == QMetaType::QString;
    switch (type) {
    case QMetaType::Bool: {
        if (stored.typeId() == QMetaType::Bool) {
            return stored;
        }
        const QString word = isText ? stored.toString() : QString();
        if (word.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0 ||
            word == QLatin1StringView("1")) {
            return true;
        }
        if (word.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0 ||
            word == QLatin1StringView("0")) {
            return false;
        }
        return std::nullopt;
    }
    case QMetaType::Int: {
        if (stored.typeId() == QMetaType::Int) {
            return stored;
        }
        bool read = false;
        const int number = isText ? stored.toString().toInt(&read) : 0;
        return read ? std::optional<QVariant>(number) : std::nullopt;
    }
    case QMetaType::QString:
        return isText ? std::optional<QVariant>(stored) : std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

std::span<const SettingEntry> settingEntries()
{
    return table();
}

const SettingEntry& settingEntry(Setting setting)
{
    const SettingEntry& entry = table().at(static_cast<std::size_t>(setting));
    Q_ASSERT(entry.setting == setting);
    return entry;
}

ProgramSettings::ProgramSettings()
    : m_settings(QStringLiteral("Murello"), QStringLiteral("murello-wallpaper"))
{}

QVariant ProgramSettings::value(Setting setting) const
{
    const SettingEntry& entry = settingEntry(setting);
    const QVariant stored = m_settings.value(entry.key);
    if (!stored.isValid()) {
        return entry.fallback;
    }
    return readAs(stored, entry.type).value_or(entry.fallback);
}

bool ProgramSettings::flag(Setting setting) const
{
    Q_ASSERT(settingEntry(setting).type == QMetaType::Bool);
    return value(setting).toBool();
}

int ProgramSettings::number(Setting setting) const
{
    Q_ASSERT(settingEntry(setting).type == QMetaType::Int);
    return value(setting).toInt();
}

QString ProgramSettings::text(Setting setting) const
{
    Q_ASSERT(settingEntry(setting).type == QMetaType::QString);
    return value(setting).toString();
}

bool ProgramSettings::setValue(Setting setting, const QVariant& value)
{
    const SettingEntry& entry = settingEntry(setting);
    if (value.typeId() != entry.type) {
        return false;
    }
    m_settings.setValue(entry.key, value);
    return true;
}

} // namespace platform
