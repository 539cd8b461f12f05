#pragma once

#include <QSize>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The sizes a wallpaper can be made at: a screen's, from a small notebook's to an 8K monitor's, in
// any landscape shape from 4:3 to 32:9; and the same turned on its side, a rotated monitor's or a
// signage screen's, in any portrait shape from 3:4 to 9:32.
inline constexpr QSize kSmallestWallpaper(1024, 600);
inline constexpr QSize kLargestWallpaper(7680, 4320);

// A size read, or, in a few Chinese words, why not and what is allowed.
struct SizeReading {
    std::optional<QSize> size;
    QString error;
};

// "2560x1600", "2560×1600" or "2560 X 1600", blanks around allowed.
SizeReading readWallpaperSize(QStringView text);

// Why a wallpaper cannot be made at size, in the same words; empty when it can.
QString wallpaperSizeProblem(QSize size);

// Taller than wide: a portrait screen's wallpaper, which stacks the design's parts.
constexpr bool isPortraitWallpaper(QSize size)
{
    return size.height() > size.width();
}

// The screens shops show most, smallest first: notebooks' 16:9, 16:10 and 3:2 panels, desktops'
// 16:9 monitors up to 4K and a 21:9 ultrawide; then a portrait signage screen.
inline constexpr std::array<QSize, 10> kCommonWallpaperSizes{{
    {1366, 768},
    {1920, 1080},
    {1920, 1200},
    {2560, 1440},
    {2560, 1600},
    {2880, 1800},
    {3000, 2000},
    {3440, 1440},
    {3840, 2160},
    {1080, 1920},
}};

// "2560×1600".
QString wallpaperSizeText(QSize size);

// The shape a screen of size is sold as, "16:10", "3:2", "21:9", a portrait one turned: "9:16";
// empty for one without a name.
QString wallpaperShapeName(QSize size);
