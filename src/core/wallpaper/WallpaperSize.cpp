/*
 * Names, checks and reads wallpaper sizes. A portrait size is turned to landscape first, so one
 * set of bounds and shapes serves both, and readWallpaperSize runs wallpaperSizeProblem on
 * whatever it parses.
 */
#include "core/wallpaper/WallpaperSize.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

QString wallpaperSizeText(QSize size)
{
    return QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
}

QString wallpaperShapeName(QSize size)
{
    if (size.isEmpty()) {
        return {};
    }
    // Ultrawides of 3440 x 1440 and 2560 x 1080 are sold as 21:9, though neither is quite.
    struct Shape {
        int width;
        int height;
        const char* name;
    };
    static constexpr std::array kShapes{Shape{4, 3, "4:3"},   Shape{3, 2, "3:2"},   Shape{16, 10, "16:10"},
                                        Shape{16, 9, "16:9"}, Shape{21, 9, "21:9"}, Shape{32, 9, "32:9"}};
    // A portrait screen is named as it is sold, its landscape shape turned: "9:16".
    const bool portrait = isPortraitWallpaper(size);
    const QSize upright = portrait ? size.transposed() : size;
    const double ratio = double(upright.width()) / upright.height();
    for (const Shape& shape : kShapes) {
        // A shape matches when the ratio is within 3% of it, first in table order: 2560×1080 is
        // 2.370 against 21/9 = 2.333, off by 1.6%, so "21:9"; 1366×768 is 1.779 against 1.778, so
        // "16:9".
        if (std::abs(ratio / (double(shape.width) / shape.height) - 1) < 0.03) {
            // A portrait size swaps the numbers: 1080×1920 turns to 1920×1080, matches 16:9 and is
            // named "9:16".
            return portrait ? QStringLiteral("%1:%2").arg(shape.height).arg(shape.width)
                            : QString::fromLatin1(shape.name);
        }
    }
    return {};
}

QString wallpaperSizeProblem(QSize size)
{
    // A portrait size is a landscape one turned on its side: the same bounds and shapes, swapped.
    const bool portrait = isPortraitWallpaper(size);
    const QSize upright = portrait ? size.transposed() : size;
    // Bounds are checked before shape; a portrait message quotes the height bounds as its width
    // range, because the size was checked turned on its side.
    if (upright.width() < kSmallestWallpaper.width() || upright.height() < kSmallestWallpaper.height() ||
        upright.width() > kLargestWallpaper.width() || upright.height() > kLargestWallpaper.height()) {
        if (portrait) {
            return QStringLiteral("尺寸 %1 超出范围：竖屏宽 %2 到 %3、高 %4 到 %5 像素")
                .arg(wallpaperSizeText(size))
                .arg(kSmallestWallpaper.height())
                .arg(kLargestWallpaper.height())
                .arg(kSmallestWallpaper.width())
                .arg(kLargestWallpaper.width());
        }
        return QStringLiteral("尺寸 %1 超出范围：宽 %2 到 %3、高 %4 到 %5 像素")
            .arg(wallpaperSizeText(size))
            .arg(kSmallestWallpaper.width())
            .arg(kLargestWallpaper.width())
            .arg(kSmallestWallpaper.height())
            .arg(kLargestWallpaper.height());
    }
    const qint64 width = upright.width();
    const qint64 height = upright.height();
    // Cross-multiplied in integers, so both ends are exact and allowed: 1024×768 gives 3072
    // against 3072 and passes. A square is not portrait and fails here as narrower than 4:3.
    if (3 * width < 4 * height || 9 * width > 32 * height) {
        return QStringLiteral("尺寸 %1 的宽高比不在横屏 4:3 到 32:9、竖屏 3:4 到 9:32 之间")
            .arg(wallpaperSizeText(size));
    }
    return {};
}

SizeReading readWallpaperSize(QStringView text)
{
    // One to five digits per side with x, X, ×, ＊ or * between and blanks around; five digits keep
    // toInt well inside int range.
    static const QRegularExpression kSize(QStringLiteral(R"(^\s*(\d{1,5})\s*[xX×＊*]\s*(\d{1,5})\s*$)"));
    const QRegularExpressionMatch match = kSize.match(text.toString());
    if (!match.hasMatch()) {
        return {std::nullopt,
                QStringLiteral("“%1”不是尺寸：请写成“宽x高”，例如 2560x1600").arg(text.trimmed())};
    }
    const QSize size(match.capturedView(1).toInt(), match.capturedView(2).toInt());
    if (QString problem = wallpaperSizeProblem(size); !problem.isEmpty()) {
        return {std::nullopt, problem};
    }
    return {size, {}};
}
