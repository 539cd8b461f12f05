#include "core/wallpaper/Composer.h"

#include "core/artwork/Backgrounds.h"
#include "core/catalog/NotebookCatalog.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/imaging/ShopPicture.h"
#include "core/page/PageFields.h"
#include "core/page/Pages.h"
#include "core/text/TextFont.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// A price whose figures no font can draw would stand on the screen as empty boxes: no price at all.
// (Its unit alone missing still leaves the price to read, as the other texts' boxes do.) Its line
// is the last one said of its field, after any about its fit.
QString undrawablePrice(const QList<PlacedText>& texts, const QList<TextOverflow>& overflows, Page page)
{
    const QString field = fieldLabel(page, FieldKey::Price);
    const auto price =
        std::find_if(texts.begin(), texts.end(), [&](const PlacedText& text) { return text.field == field; });
    if (price == texts.end()) {
        return {};
    }
    const QList<char32_t> missing =
        imaging::undrawableCharacters(imaging::CreateTextFont(price->size, price->style), price->text);
    if (std::none_of(missing.begin(), missing.end(),
                     [](char32_t c) { return QChar::isDigit(c) || c == U'.' || c == U','; })) {
        return {};
    }
    const auto said = std::find_if(overflows.rbegin(), overflows.rend(),
                                   [&](const TextOverflow& overflow) { return overflow.field == field; });
    return said == overflows.rend() ? field : said->line();
}

// A composed wallpaper to the output flow; one that could not be composed writes nothing.
imaging::OutputResult output(imaging::OutputServices& services, QImage dc, const QString& destination,
                             const imaging::SavedAction& saved)
{
    if (dc.isNull()) {
        return imaging::OutputResult::NotWritten;
    }
    const int width = dc.width();
    const int height = dc.height();
    return imaging::OutputWallpaper(services, std::move(dc), width, height, destination, saved);
}

// The background a wallpaper of page at size is composed on, as the page's composition takes it
// from a loader: decoded at the design size; at another, the loader's picture cut to cover it, or
// without a loader the theme's background drawn at it.
QImage makeBackground(Page page, QStringView key, QSize size, const BackgroundLoader& loader)
{
    const bool desktop = page == Page::Desktop;
    if (size.isEmpty() || size == pageEntry(page).designSize) {
        return loader    ? loader(key)
               : desktop ? imaging::LoadDesktopImage(key)
                         : imaging::LoadNotebookImage(key);
    }
    if (loader) {
        return imaging::coverPicture(loader(key), size);
    }
    const auto matches = [key](const WallpaperTheme& theme) {
        return theme.backgroundKey == key;
    };
    if (desktop) {
        const auto theme = std::find_if(kDesktopThemeTable.begin(), kDesktopThemeTable.end(), matches);
        return theme == kDesktopThemeTable.end()
                   ? QImage()
                   : artwork::drawDesktopBackground(std::size_t(theme - kDesktopThemeTable.begin()), size);
    }
    const auto theme = std::find_if(kNotebookThemeTable.begin(), kNotebookThemeTable.end(), matches);
    return theme == kNotebookThemeTable.end()
               ? QImage()
               : artwork::drawNotebookBackground(std::size_t(theme - kNotebookThemeTable.begin()), size);
}

} // namespace

struct BackgroundCache::Store {
    // One background, made by the first thread that asks for it while the others wait for it.
    struct Slot {
        std::mutex making;
        bool made = false;
        QImage image;
    };
    struct Kept {
        QString name; // the page's letter and the key
        QSize size;
        std::shared_ptr<Slot> slot;
        qsizetype bytes = 0;
        quint64 used = 0;
    };

    // Counts a made background in, and lets go of those used longest ago past the budget; one that
    // alone is past it is handed out but not kept, nor is one that could not be made.
    void settle(const std::shared_ptr<Slot>& slot)
    {
        const std::scoped_lock guard(lock);
        const auto own =
            std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.slot == slot; });
        if (own == kept.end()) {
            return;
        }
        own->bytes = slot->image.sizeInBytes();
        bytes += own->bytes;
        if (slot->image.isNull() || own->bytes > budget) {
            bytes -= own->bytes;
            kept.erase(own);
            return;
        }
        while (bytes > budget) {
            auto oldest = kept.end();
            for (auto at = kept.begin(); at != kept.end(); ++at) {
                if (at->slot != slot && (oldest == kept.end() || at->used < oldest->used)) {
                    oldest = at;
                }
            }
            if (oldest == kept.end()) {
                return;
            }
            bytes -= oldest->bytes;
            kept.erase(oldest);
        }
    }

    qsizetype budget = 0;
    mutable std::mutex lock;
    std::vector<Kept> kept; // a few: one per theme and size in use
    qsizetype bytes = 0;
    quint64 clock = 0;
};

BackgroundCache::BackgroundCache(qsizetype byteBudget)
    : m_store(std::make_shared<Store>())
{
    m_store->budget = byteBudget;
}

BackgroundLoader BackgroundCache::loaderFor(Page page, QSize size, const BackgroundLoader& loader) const
{
    return [store = m_store, page, size, loader](QStringView key) {
        const QString name =
            QString(page == Page::Desktop ? QLatin1Char('D') : QLatin1Char('N')) + key.toString();
        std::shared_ptr<Store::Slot> slot;
        {
            const std::scoped_lock guard(store->lock);
            const auto kept = std::find_if(store->kept.begin(), store->kept.end(), [&](const Store::Kept& k) {
                return k.name == name && k.size == size;
            });
            if (kept != store->kept.end()) {
                kept->used = ++store->clock;
                slot = kept->slot;
            } else {
                slot = std::make_shared<Store::Slot>();
                store->kept.push_back({name, size, slot, 0, ++store->clock});
            }
        }
        const std::scoped_lock making(slot->making);
        if (!slot->made) {
            slot->image = makeBackground(page, key, size, loader);
            slot->made = true;
            store->settle(slot);
        }
        return slot->image;
    };
}

qsizetype BackgroundCache::keptCount() const
{
    const std::scoped_lock guard(m_store->lock);
    return qsizetype(std::count_if(m_store->kept.begin(), m_store->kept.end(),
                                   [](const Store::Kept& kept) { return kept.bytes > 0; }));
}

qsizetype BackgroundCache::keptBytes() const
{
    const std::scoped_lock guard(m_store->lock);
    return m_store->bytes;
}

Page pageOf(const WallpaperRecord& record)
{
    return std::holds_alternative<DesktopWallpaperInfo>(record) ? Page::Desktop : Page::Notebook;
}

QImage composeWallpaper(WallpaperRecord& record, QSize size, const BackgroundLoader& loader)
{
    if (auto* const desktop = std::get_if<DesktopWallpaperInfo>(&record)) {
        return composeDesktopWallpaperAt(*desktop, size, loader);
    }
    return composeNotebookWallpaperAt(std::get<NotebookWallpaperInfo>(record), size, loader);
}

CheckedWallpaper composeCheckedWallpaper(WallpaperRecord record, QSize size, const BackgroundLoader& loader)
{
    CheckedWallpaper checked;
    const Page page = pageOf(record);
    const QList<PlacedText> texts = page == Page::Desktop
                                        ? desktopPlacedTexts(std::get<DesktopWallpaperInfo>(record))
                                        : notebookPlacedTexts(std::get<NotebookWallpaperInfo>(record));
    const bool shrink = std::visit([](const auto& info) { return info.shrinkToFit; }, record);
    checked.overflows = textOverflows(texts, shrink, pageEntry(page).designSize);
    checked.undrawablePrice = undrawablePrice(texts, checked.overflows, page);
    if (checked.undrawablePrice.isEmpty()) {
        checked.picture = composeWallpaper(record, size, loader);
    }
    return checked;
}

imaging::OutputResult RenderDesktopWallpaper(imaging::OutputServices& services,
                                             const DesktopWallpaperInfo* info, const QString& destination,
                                             const BackgroundLoader& loader, QSize size,
                                             const imaging::SavedAction& saved)
{
    if (info == nullptr) {
        return imaging::OutputResult::NotWritten;
    }
    WallpaperRecord record = *info;
    QImage dc = composeWallpaper(record, size, loader);
    return output(services, std::move(dc), destination, saved);
}

imaging::OutputResult RenderNotebookWallpaper(imaging::OutputServices& services, NotebookWallpaperInfo* info,
                                              const QString& destination, const BackgroundLoader& loader,
                                              QSize size, const imaging::SavedAction& saved)
{
    if (info == nullptr) {
        return imaging::OutputResult::NotWritten;
    }
    WallpaperRecord record = std::move(*info);
    QImage dc = composeWallpaper(record, size, loader);
    *info = std::move(std::get<NotebookWallpaperInfo>(record));
    return output(services, std::move(dc), destination, saved);
}
