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

#include <variant>

// Where a wallpaper is made: one record, of either page, at one size. The window's Preview and
// Generate, the live preview, the batch and a display machine that follows the sheet all compose
// here, so the same record gives the same pixels wherever it is made.
using WallpaperRecord = std::variant<DesktopWallpaperInfo, NotebookWallpaperInfo>;

Page pageOf(const WallpaperRecord& record);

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
                                             const BackgroundLoader& loader = {}, QSize size = {});

// Looks up the theme and the model, stores the model's feature lines in info, composes the
// wallpaper at size (empty: the design size) and hands it to the output flow. Without a model row or a
// background, nothing happens.
imaging::OutputResult RenderNotebookWallpaper(imaging::OutputServices& services, NotebookWallpaperInfo* info,
                                              const QString& destination, const BackgroundLoader& loader = {},
                                              QSize size = {});
