#pragma once

#include <QSize>
#include <QString>
#include <QStringView>

#include <optional>

// The sizes a wallpaper can be made at: a screen's, from a small notebook's to an 8K monitor's, in
// any landscape shape from 4:3 to 32:9.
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
