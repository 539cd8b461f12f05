#pragma once

#include "core/text/TextFit.h"
#include "core/wallpaper/Composition.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookWallpaper.h"
#include "core/wallpaper/OutputFlow.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>
#include <variant>

// Where a wallpaper is made: one record, of either page, at one size. The window's Preview and
// Generate, the live preview, the batch and a display machine that follows the sheet all compose
// here, so the same record gives the same pixels wherever it is made.
using WallpaperRecord = std::variant<DesktopWallpaperInfo, NotebookWallpaperInfo>;

Page pageOf(const WallpaperRecord& record);

// What a run reuses: each theme's background as its wallpapers are composed on it, made once per
// page, theme and size (decoded at the design size, drawn or the loader's picture cut to cover at
// another) and handed out as copies that share its pixels; the composition draws on a copy of its
// own. Past the byte budget, the one used longest ago is let go (at 3840 x 2160 a background is
// 32 MiB, at 7680 x 4320 127 MiB). Copies share one store, which the batch's threads use at once;
// a store serves one loader.
class BackgroundCache {
public:
    static constexpr qsizetype kDefaultBudget = qsizetype(256) * 1024 * 1024;

    explicit BackgroundCache(qsizetype byteBudget = kDefaultBudget);

    // Loads page's backgrounds for a wallpaper at size as composeWallpaper would with loader
    // (empty: the page's own), each once while it is kept.
    BackgroundLoader loaderFor(Page page, QSize size, const BackgroundLoader& loader = {}) const;

    // What is kept now: how many backgrounds, and their bytes.
    qsizetype keptCount() const;
    qsizetype keptBytes() const;

private:
    struct Store;
    std::shared_ptr<Store> m_store;
};

// The wallpaper of record at size (empty: the page's design size) on loader's backgrounds (empty:
// the page's own); null without a theme row, a model row or a background. A notebook record keeps
// the feature lines its model was looked up with.
QImage composeWallpaper(WallpaperRecord& record, QSize size, const BackgroundLoader& loader = {});

// A wallpaper as a run makes it, checked first: what runs out of its box, fitted as at the design
// size so that it is said alike at every size, and a price whose figures no font can draw.
struct CheckedWallpaper {
    QImage picture; // null without a background, and where the price cannot be drawn
    QList<TextOverflow> overflows;
    // The line saying the price comes out as empty boxes; empty: it is drawn.
    QString undrawablePrice;
};
CheckedWallpaper composeCheckedWallpaper(WallpaperRecord record, QSize size,
                                         const BackgroundLoader& loader = {});

// The window's Preview and Generate. Composes the wallpaper of info at size (empty: the design
// size) and hands it to the output flow with destination (empty: the save dialog). Without a theme
// row or a background, nothing happens.
imaging::OutputResult RenderDesktopWallpaper(imaging::OutputServices& services,
                                             const DesktopWallpaperInfo* info, const QString& destination,
                                             const BackgroundLoader& loader = {}, QSize size = {},
                                             const imaging::SavedAction& saved = {});

// Looks up the theme and the model, stores the model's feature lines in info, composes the
// wallpaper at size (empty: the design size) and hands it to the output flow. Without a model row or a
// background, nothing happens.
imaging::OutputResult RenderNotebookWallpaper(imaging::OutputServices& services, NotebookWallpaperInfo* info,
                                              const QString& destination, const BackgroundLoader& loader = {},
                                              QSize size = {}, const imaging::SavedAction& saved = {});
