#pragma once

// The realistic shop texts that the sample renderer and the benchmark compose, so that the
// pictures in the README and the measured work are the same wallpapers.
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookWallpaper.h"

namespace samples {

inline DesktopWallpaperInfo desktopRecord(int theme = 0)
{
    DesktopWallpaperInfo info;
    info.themeIndex = theme;
    info.productName = BuildProductName(QStringLiteral("Murello 家悦"), QStringLiteral("S7 Pro-2025"));
    info.price = 5999;
    info.cpu = QStringLiteral("英特尔 酷睿 i7-14700 二十核");
    info.display = QStringLiteral("27英寸 2K 高清护眼屏");
    info.graphics = QStringLiteral("RTX 4060 8GB 独立显卡");
    info.disk = QStringLiteral("1TB PCIe 固态硬盘");
    info.memory = QStringLiteral("32GB DDR5 5600MHz");
    info.os = QStringLiteral("Windows 11 家庭中文版");
    return info;
}

inline NotebookWallpaperInfo notebookRecord(int theme = 0, int model = 1)
{
    NotebookWallpaperInfo info;
    info.themeIndex = theme;
    info.modelIndex = model;
    info.productName = QStringLiteral("Murello 轻风 14 Pro 2025款");
    info.price = parseNotebookPrice(u"5299");
    info.cpu = QStringLiteral("十二核高性能处理器");
    info.display = QStringLiteral("14英寸 2.8K 120Hz 护眼屏");
    info.graphics = QStringLiteral("高性能集成显卡");
    info.disk = QStringLiteral("1TB 固态硬盘");
    info.memory = QStringLiteral("32GB 高频内存");
    info.os = QStringLiteral("Windows 11 家庭中文版");
    return info;
}

} // namespace samples
