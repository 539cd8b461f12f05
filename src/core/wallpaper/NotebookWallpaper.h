#pragma once

#include "core/page/PriceText.h"
#include "core/wallpaper/Composition.h"

#include <QImage>
#include <QString>
#include <QStringView>

#include <array>

// Everything one notebook wallpaper shows. Each text holds at most kRecordTextLimit UTF-16 units;
// the feature lines are the catalog's texts once a composition has looked the model up.
struct NotebookWallpaperInfo : WallpaperTexts {
    float price = 0;
    int modelIndex = 0;
    int themeIndex = 0;
    QString featureLine1;
    QString featureLine2;
    QString featureLine3;
    std::array<QString, 3> ownPoints; // a row's own selling points; an empty one is the model's
};

// The texts of info as the page places them, with their boxes; the feature lines as info holds them.
QList<PlacedText> notebookPlacedTexts(const NotebookWallpaperInfo& info);
// The same, with the sides they stand against at other sizes: the column, then the QR code's
// caption, then the cards, then the price card's items under the brand's stamp.
QList<AnchoredTexts> notebookTextGroups(const NotebookWallpaperInfo& info);

// What of three selling points does not fit its card, in the preview's words ("卖点 2：最后 1 行未显示").
QStringList sellingPointOverflows(const std::array<QString, 3>& points);

// Draws the texts of info onto dc in black (darkText) or white.
void DrawNotebookText(const NotebookWallpaperInfo& info, QImage& dc, bool darkText);

// Stores the feature lines of info's model in the catalog in force in info, each of info's own
// points in place of the model's; false for a row outside the catalog.
bool lookUpNotebookModel(NotebookWallpaperInfo& info);

// Looks up the model and the theme and composes the wallpaper; null without a model row or a
// background (the feature lines are stored all the same when the model is found).
QImage composeNotebookWallpaper(NotebookWallpaperInfo& info, const BackgroundLoader& loader = {});
// The same at size, as composeDesktopWallpaperAt: the configuration column held to the right, the
// selling-point cards to the bottom. At the design size (1920 x 1200), the wallpaper above.
QImage composeNotebookWallpaperAt(NotebookWallpaperInfo& info, QSize size,
                                  const BackgroundLoader& loader = {});
