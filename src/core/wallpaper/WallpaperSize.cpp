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
    const double ratio = double(size.width()) / size.height();
    for (const Shape& shape : kShapes) {
        if (std::abs(ratio / (double(shape.width) / shape.height) - 1) < 0.03) {
            return QString::fromLatin1(shape.name);
        }
    }
    return {};
}

QString wallpaperSizeProblem(QSize size)
{
    if (size.width() < kSmallestWallpaper.width() || size.height() < kSmallestWallpaper.height() ||
        size.width() > kLargestWallpaper.width() || size.height() > kLargestWallpaper.height()) {
        return QStringLiteral("尺寸 %1 超出范围：宽 %2 到 %3、高 %4 到 %5 像素")
            .arg(wallpaperSizeText(size))
            .arg(kSmallestWallpaper.width())
            .arg(kLargestWallpaper.width())
            .arg(kSmallestWallpaper.height())
            .arg(kLargestWallpaper.height());
    }
    const qint64 width = size.width();
    const qint64 height = size.height();
    if (width < height) {
        return QStringLiteral("尺寸 %1 是竖的：壁纸要横向，宽高比在 4:3 到 32:9 之间")
            .arg(wallpaperSizeText(size));
    }
    if (3 * width < 4 * height || 9 * width > 32 * height) {
        return QStringLiteral("尺寸 %1 的宽高比不在 4:3 到 32:9 之间").arg(wallpaperSizeText(size));
    }
    return {};
}

SizeReading readWallpaperSize(QStringView text)
{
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
