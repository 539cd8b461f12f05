#include "core/wallpaper/Composer.h"

#include "core/page/PageFields.h"
#include "core/text/TextFont.h"

#include <algorithm>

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
imaging::OutputResult output(imaging::OutputServices& services, QImage dc, const QString& destination)
{
    if (dc.isNull()) {
        return imaging::OutputResult::NotWritten;
    }
    const int width = dc.width();
    const int height = dc.height();
    return imaging::OutputWallpaper(services, std::move(dc), width, height, destination);
}

} // namespace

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
                                             const BackgroundLoader& loader, QSize size)
{
    if (info == nullptr) {
        return imaging::OutputResult::NotWritten;
    }
    WallpaperRecord record = *info;
    QImage dc = composeWallpaper(record, size, loader);
    return output(services, std::move(dc), destination);
}

imaging::OutputResult RenderNotebookWallpaper(imaging::OutputServices& services, NotebookWallpaperInfo* info,
                                              const QString& destination, const BackgroundLoader& loader,
                                              QSize size)
{
    if (info == nullptr) {
        return imaging::OutputResult::NotWritten;
    }
    WallpaperRecord record = std::move(*info);
    QImage dc = composeWallpaper(record, size, loader);
    *info = std::move(std::get<NotebookWallpaperInfo>(record));
    return output(services, std::move(dc), destination);
}
