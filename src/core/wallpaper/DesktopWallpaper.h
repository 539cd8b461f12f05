#pragma once

#include "core/page/PriceText.h"
#include "core/wallpaper/Composition.h"

#include <QImage>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// Everything one desktop wallpaper shows. Each text holds at most kRecordTextLimit UTF-16 units.
struct DesktopWallpaperInfo : WallpaperTexts {
    int themeIndex = 0;
    int price = 0;
    QString networkCard; // read from the form, drawn nowhere
};

// Series and model joined by one blank, cut to the record's length, then cut before the first
// "-", else the first "+", else the first "(" (ASCII only). Nothing is trimmed.
QString BuildProductName(const QString& series, const QString& model);

// The texts of info as the page places them, with their boxes.
QList<PlacedText> desktopPlacedTexts(const DesktopWallpaperInfo& info);
// The same, with the sides they stand against at other sizes: the column, then the QR code's
// caption, then the price card's items under the brand's stamp.
QList<AnchoredTexts> desktopTextGroups(const DesktopWallpaperInfo& info);

// Draws the texts of info onto dc in black (darkText) or white.
void DrawDesktopText(const DesktopWallpaperInfo& info, QImage& dc, bool darkText);

// The wallpaper of info: its theme's background with the texts drawn; null without a theme row or
// a background.
QImage composeDesktopWallpaper(const DesktopWallpaperInfo& info, const BackgroundLoader& loader = {});
// The same at size: the design placed on it whole (see Stage), the background drawn for it, or the
// loader's picture laid over it, and the texts drawn at its own pixels, fitted as at the design
// size. At the design size (1920 x 1080), the wallpaper above.
QImage composeDesktopWallpaperAt(const DesktopWallpaperInfo& info, QSize size,
                                 const BackgroundLoader& loader = {});
