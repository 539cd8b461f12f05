#pragma once

#include "core/hardware/Edid.h"

#include <QString>

// What the hardware is called on a shop's price card.
namespace platform {

// "13th Gen Intel(R) Core(TM) i7-13700H" with 14 cores: "英特尔 酷睿 i7-13700H 十四核".
QString shopCpuName(const QString& modelName, int physicalCores);
// 14: "十四核"; 0 or less: empty.
QString coreCountInChinese(int cores);
// The size a machine with this much usable memory was sold with: 15.5 GiB gives 16 (GB).
int soldMemoryGigabytes(qint64 usableKibibytes);
// "512GB", "1TB", "2TB": a disk's size in the vendor's decimal units.
QString diskSizeText(qint64 bytes);

// "27英寸 2K 165Hz".
QString monitorText(const Monitor& monitor);

} // namespace platform
