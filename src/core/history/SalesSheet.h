#pragma once

#include "core/history/PriceHistory.h"
#include "core/sheet/Sheet.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace history {

// A moment as staff type it, or why it is none; the reader is the caller's, so that the sales are
// read by the same rule as every other date the program reads.
struct MomentRead {
    std::optional<QDateTime> at;
    QString problem;
};
using MomentReader = std::function<MomentRead(QStringView text)>;

// The sales of a shop's own records: a header within the first ten rows naming 型号 or 产品名称
// (系列 before 型号 where there is one), 成交价 and 成交时间; 类别 (台式机 or 笔记本), 处理器 or CPU,
// 内存, 硬盘 and 显卡 where present. A row that cannot be read is refused with its number and why
// ("第 5 行：成交价：“面议”不是价格"); the others are read.
struct SalesReading {
    QList<Sale> sales;
    QStringList problems; // in row order
    QString error;        // no such header: nothing is read
};
SalesReading readSales(const platform::Sheet& sheet, const QString& source, const MomentReader& readMoment);

// The fen of a price as a page draws or staff write it ("4599元", "¥5,299.50"); none for another text.
std::optional<qint64> fenOfPrice(QStringView text);

} // namespace history
