#include "core/wallpaper/WallpaperSize.h"

#include <QRegularExpression>

namespace {

QString shown(QSize size)
{
    return QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
}

} // namespace

QString wallpaperSizeProblem(QSize size)
{
    if (size.width() < kSmallestWallpaper.width() || size.height() < kSmallestWallpaper.height() ||
        size.width() > kLargestWallpaper.width() || size.height() > kLargestWallpaper.height()) {
        return QStringLiteral("尺寸 %1 超出范围：宽 %2 到 %3、高 %4 到 %5 像素")
            .arg(shown(size))
            .arg(kSmallestWallpaper.width())
            .arg(kLargestWallpaper.width())
            .arg(kSmallestWallpaper.height())
            .arg(kLargestWallpaper.height());
    }
    const qint64 width = size.width();
    const qint64 height = size.height();
    if (width < height) {
        return QStringLiteral("尺寸 %1 是竖的：壁纸要横向，宽高比在 4:3 到 32:9 之间").arg(shown(size));
    }
    if (3 * width < 4 * height || 9 * width > 32 * height) {
        return QStringLiteral("尺寸 %1 的宽高比不在 4:3 到 32:9 之间").arg(shown(size));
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
