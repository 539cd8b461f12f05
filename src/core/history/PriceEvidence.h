#pragma once

#include "core/page/Pages.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace history {

// The goods a price belongs to, as the price tag and the shop's sales name them: the page, the
// model (the notebook's product name or the desktop's series and model) and the configuration
// where it tells two machines of one model apart.
struct Goods {
    Page page = Page::Desktop;
    QString model;         // as written, blanks simplified
    QString configuration; // 处理器 / 内存 / 硬盘 / 显卡, as written, blanks simplified; may be empty

    bool operator==(const Goods&) const = default;
};

// One price at one moment: shown on a wallpaper or paid at the till.
struct PricePoint {
    QDateTime at; // UTC
    qint64 fen = 0;

    bool operator==(const PricePoint&) const = default;
};

// What the history knows of goods' prices before a crossed-out price is compared, the moment the
// comparison begins being the promotion's start, or else the first time this crossed-out price was
// shown for these goods, or else now.
struct PriceEvidence {
    QDateTime comparisonStart; // UTC
    // The lowest price paid in the seven days before comparisonStart; none without a sale there.
    std::optional<PricePoint> lowestSold;
    // With no sale in those seven days: the last one before them.
    std::optional<PricePoint> lastSoldBefore;
    // The lowest price this shop showed for the goods in those seven days.
    std::optional<PricePoint> lowestShown;
    // The regular prices (the page's own, without a promotion) shown in the 30 days before
    // comparisonStart, oldest first, each where it changed.
    QList<PricePoint> regularBefore;

    bool knowsAnything() const
    {
        return lowestSold || lastSoldBefore || lowestShown || !regularBefore.isEmpty();
    }
};

} // namespace history
