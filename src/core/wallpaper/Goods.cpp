/*
 * Builds the goods a price is tied to: the product name simplified, and processor, memory, disk
 * and graphics simplified, empties dropped, joined by " / ".
 */
#include "core/wallpaper/Goods.h"

#include <QStringList>

history::Goods goodsOf(Page page, const WallpaperTexts& texts)
{
    QStringList parts;
    for (const QString* part : {&texts.cpu, &texts.memory, &texts.disk, &texts.graphics}) {
        if (const QString simplified = part->simplified(); !simplified.isEmpty()) {
            parts << simplified;
        }
    }
    return {page, texts.productName.simplified(), parts.join(QStringLiteral(" / "))};
}
