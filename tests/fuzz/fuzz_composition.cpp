// The whole composition of either page from arbitrary record contents to an encoded picture in
// memory: every text field up to the record's length, any theme, any model, any price.
#include "FuzzSupport.h"
#include "imaging/PngDecoder.h"
#include "imaging/PngEncoder.h"
#include "pages/Composition.h"
#include "pages/DesktopWallpaper.h"
#include "pages/NotebookCatalog.h"
#include "pages/NotebookWallpaper.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const bool desktop = data.ConsumeBool();
    const int themeIndex = data.ConsumeIntegralInRange<int>(-2, 9);
    const bool dark = data.ConsumeBool();
    // The left half of the notebook layout holds only the feature boxes: a narrower surface keeps
    // the whole text column, the price and the boxes, and runs faster.
    QImage background(1440, 1200, QImage::Format_RGB32);
    background.fill(dark ? Qt::lightGray : Qt::darkBlue);
    QImage dc = compositionSurface(background);
    if (desktop) {
        DesktopWallpaperInfo info;
        info.themeIndex = themeIndex;
        info.price = data.ConsumeIntegral<int>();
        for (QString* field : {&info.productName, &info.cpu, &info.memory, &info.disk, &info.graphics,
                               &info.os, &info.networkCard, &info.display}) {
            *field = fuzzing::consumeText(data, 259);
        }
        const auto theme = DesktopThemeTable(info.themeIndex);
        DrawDesktopText(info, dc, theme ? theme->darkText : dark);
    } else {
        NotebookWallpaperInfo info;
        info.themeIndex = themeIndex;
        info.modelIndex = data.ConsumeIntegralInRange<int>(-2, 56);
        info.price = data.ConsumeFloatingPoint<float>();
        for (QString* field : {&info.productName, &info.cpu, &info.memory, &info.disk, &info.graphics,
                               &info.os, &info.display}) {
            *field = fuzzing::consumeText(data, 259);
        }
        if (const NotebookModel* model = NotebookModelCatalog(info.modelIndex)) {
            info.featureLine1 = model->featureLine1;
            info.featureLine2 = model->featureLine2;
            info.featureLine3 = model->featureLine3;
        }
        DrawNotebookText(info, dc, NotebookThemeTable(info.themeIndex).darkText);
    }
    // Encoded and read back whole: nothing drawn can make the picture unreadable.
    const QByteArray png = imaging::encodePng(dc);
    const QImage back = imaging::decodePng(png);
    if (back.size() != dc.size() || back != dc) {
        __builtin_trap();
    }
    return 0;
}
