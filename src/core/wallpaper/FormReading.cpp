#include "core/wallpaper/FormReading.h"

#include <cmath>

#include "core/wallpaper/RecordText.h"

DesktopWallpaperInfo desktopRecord(const DesktopForm& form)
{
    DesktopWallpaperInfo info;
    info.themeIndex = form.themeRow;
    info.productName = BuildProductName(form.series, form.model);
    info.cpu = cutToUnits(form.cpu);
    info.memory = cutToUnits(form.memory);
    info.disk = cutToUnits(form.disk);
    info.graphics = cutToUnits(form.graphics);
    info.os = cutToUnits(form.os);
    info.networkCard = cutToUnits(form.networkCard);
    info.display = cutToUnits(form.display);
    info.price = parseDesktopPrice(cutToUnits(form.price));
    return info;
}

NotebookWallpaperInfo notebookRecord(const NotebookForm& form)
{
    NotebookWallpaperInfo info;
    info.themeIndex = form.themeRow;
    info.modelIndex = form.modelRow;
    info.ownPoints = form.points;
    info.price = parseNotebookPrice(cutToUnits(form.price));
    info.productName = cutToUnits(form.productName);
    info.cpu = cutToUnits(form.cpu);
    info.graphics = cutToUnits(form.graphics);
    info.memory = cutToUnits(form.memory);
    info.disk = cutToUnits(form.disk);
    info.os = cutToUnits(form.os);
    info.display = cutToUnits(form.display);
    return info;
}

qint64 drawnPriceFen(const DesktopWallpaperInfo& info)
{
    return qint64(info.price) * 100;
}

qint64 drawnPriceFen(const NotebookWallpaperInfo& info)
{
    // As notebookPriceText draws it: to the fen.
    return std::llround(double(info.price) * 100);
}
