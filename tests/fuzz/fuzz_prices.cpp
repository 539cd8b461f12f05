// Both price fields take whatever staff type.
#include "FuzzSupport.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookWallpaper.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const QString text = fuzzing::consumeText(data, 600);

    const int whole = parseDesktopPrice(text);
    bool anyDigit = false;
    for (const QChar character : text) {
        anyDigit = anyDigit || character.isDigit();
    }
    if (!anyDigit && whole != 0) {
        __builtin_trap(); // a price without a single digit is 0
    }
    if (!desktopPriceText(whole).endsWith(QStringLiteral("元"))) {
        __builtin_trap();
    }

    const float price = parseNotebookPrice(text);
    if (std::isnan(price)) {
        __builtin_trap(); // decimal text never gives "not a number"
    }
    const QString shown = notebookPriceText(price);
    if (!shown.endsWith(QStringLiteral("元")) || shown.size() > 64) {
        __builtin_trap();
    }
    return 0;
}
