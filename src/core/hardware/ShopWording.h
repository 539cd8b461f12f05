#pragma once

#include "core/hardware/Edid.h"

#include <QString>

// What the hardware is called on a shop's price card.
namespace platform {

// "13th Gen Intel(R) Core(TM) i7-13700H" with 14 cores: "英特尔 酷睿 i7-13700H 十四核".
QString shopCpuName(const QString& modelName, int physicalCores);
// Phytium's ARM machines name no model: the chip from its cores' design ("FTC663", as the kernel's
// part number or the device tree names it) and their count, 4: "FT-2000/4". Empty when these name
// no chip known here.
QString phytiumChip(const QString& core, int cores);
// "飞腾 D2000 八核"; without a chip "飞腾 处理器 八核".
QString shopPhytiumName(const QString& chip, int cores);
// 14: "十四核"; 0 or less: empty.
QString coreCountInChinese(int cores);
// The size a machine with this much usable memory was sold with: 15.5 GiB gives 16 (GB).
int soldMemoryGigabytes(qint64 usableKibibytes);
// The size a disk of this many gigabytes (powers of ten) is sold as, within the little a system's
// count falls short of it or over it: 512.1 gives 512; 0 when no size disks are sold in is that near.
int soldDiskGigabytes(double gigabytes);
// "512GB", "1TB", "2TB": a disk's size in the vendor's decimal units.
QString diskSizeText(qint64 bytes);

// "27英寸 2K 165Hz".
QString monitorText(const Monitor& monitor);

} // namespace platform
