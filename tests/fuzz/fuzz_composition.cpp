// The text layout and drawing of either page from arbitrary record contents: every text field up to
// the record's length, any theme, any model, any price. Encoding is fuzzed on its own
// (fuzz_pngencoder); here each input costs what drawing costs, so a minute tries many thousands.
#include "FuzzSupport.h"
#include "core/catalog/NotebookCatalog.h"
#include "core/wallpaper/Composition.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookWallpaper.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::startApplication();
    return 0;
}

// A price card's texts as drawn, any of them; the code only when the fuzzer asks for one.
void fillCard(FuzzedDataProvider& data, pricecard::PriceCard& card)
{
    if (!data.ConsumeBool()) {
        return;
    }
    card.promotionRuns = true;
    for (QString* text :
         {&card.wording, &card.price, &card.struckPrice, &card.endNote, &card.instalments, &card.qrCaption}) {
        *text = fuzzing::consumeText(data, 80);
    }
    if (data.ConsumeBool()) {
        card.qrText = fuzzing::consumeText(data, 100);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const bool desktop = data.ConsumeBool();
    const int themeIndex = data.ConsumeIntegralInRange<int>(-2, 9);
    const bool dark = data.ConsumeBool();
    // Full size, so that every text lands where it does on a wallpaper. One surface drawn over
    // again: what the texts draw does not depend on what lies below them, and copying a fresh
    // frame for every input would cost more than the drawing.
    static QImage dc = [] {
        QImage surface(1920, 1200, QImage::Format_RGB32);
        surface.fill(Qt::darkBlue);
        return compositionSurface(surface);
    }();
    if (desktop) {
        DesktopWallpaperInfo info;
        info.themeIndex = themeIndex;
        info.price = data.ConsumeIntegral<int>();
        for (QString* field : {&info.productName, &info.cpu, &info.memory, &info.disk, &info.graphics,
                               &info.os, &info.networkCard, &info.display}) {
            *field = fuzzing::consumeText(data, 259);
        }
        fillCard(data, info.card);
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
        fillCard(data, info.card);
        if (const NotebookModel* model = NotebookModelCatalog(info.modelIndex)) {
            info.featureLine1 = QString::fromUtf16(model->featureLine1);
            info.featureLine2 = QString::fromUtf16(model->featureLine2);
            info.featureLine3 = QString::fromUtf16(model->featureLine3);
        }
        DrawNotebookText(info, dc, NotebookThemeTable(info.themeIndex).darkText);
    }
    // What is looked for is memory errors and undefined behaviour in measuring and drawing: any
    // pixel may be ink (stacked marks reach far above a line), so only the surface is checked.
    if (dc.size() != QSize(1920, 1200) || dc.format() != QImage::Format_RGB32) {
        __builtin_trap();
    }
    return 0;
}
