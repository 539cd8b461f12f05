#pragma once

#include "core/history/PriceEvidence.h"
#include "core/wallpaper/Composition.h"

// The goods a wallpaper's price tags: its product name as drawn, and the configuration that tells
// two machines of one name apart (处理器 / 内存 / 硬盘 / 显卡), blanks simplified.
history::Goods goodsOf(Page page, const WallpaperTexts& texts);
