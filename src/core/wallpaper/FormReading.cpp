#include "core/wallpaper/FormReading.h"

#include <cmath>

#include "core/text/DrawableText.h"
#include "core/wallpaper/FormLabels.h"
#include "core/wallpaper/RecordText.h"

namespace {

// Checks the form's texts that are drawn as typed, each by its label, and leaves them as drawn.
class TextChecks {
public:
    explicit TextChecks(WallpaperTexts& info)
        : m_info(info)
    {}

    QString operator()(const QString& text, QStringView label)
    {
        const DrawableText checked = checkDrawableText(text, label);
        m_info.textNotes << checked.notes;
        if (!checked.problem.isEmpty()) {
            m_info.textProblems << checked.problem;
        }
        return checked.text;
    }

private:
    WallpaperTexts& m_info;
};

} // namespace

DesktopWallpaperInfo desktopRecord(const DesktopForm& form)
{
    DesktopWallpaperInfo info;
    TextChecks drawable(info);
    info.themeIndex = form.themeRow;
    const QString series = drawable(form.series, kSeriesLabel);
    info.productName = BuildProductName(series, drawable(form.model, kModelLabel));
    info.cpu = cutToUnits(drawable(form.cpu, kCpuLabel));
    info.memory = cutToUnits(drawable(form.memory, kMemoryLabel));
    info.disk = cutToUnits(drawable(form.disk, kDiskLabel));
    info.graphics = cutToUnits(drawable(form.graphics, kGraphicsLabel));
    info.os = cutToUnits(drawable(form.os, kOsLabel));
    info.networkCard = cutToUnits(form.networkCard); // drawn nowhere
    info.display = cutToUnits(drawable(form.display, kDisplayLabel));
    info.price = parseDesktopPrice(cutToUnits(form.price));
    return info;
}

NotebookWallpaperInfo notebookRecord(const NotebookForm& form)
{
    NotebookWallpaperInfo info;
    TextChecks drawable(info);
    info.themeIndex = form.themeRow;
    info.modelIndex = form.modelRow;
    for (std::size_t at = 0; at < form.points.size(); ++at) {
        info.ownPoints[at] = drawable(form.points[at], kPointLabels[at]);
    }
    info.price = parseNotebookPrice(cutToUnits(form.price));
    info.productName = cutToUnits(drawable(form.productName, kProductNameLabel));
    info.cpu = cutToUnits(drawable(form.cpu, kNotebookCpuLabel));
    info.graphics = cutToUnits(drawable(form.graphics, kGraphicsLabel));
    info.memory = cutToUnits(drawable(form.memory, kMemoryLabel));
    info.disk = cutToUnits(drawable(form.disk, kDiskLabel));
    info.os = cutToUnits(drawable(form.os, kOsLabel));
    info.display = cutToUnits(drawable(form.display, kDisplayLabel));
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
