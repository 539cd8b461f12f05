#pragma once

#include "core/batch/Plan.h"
#include "core/hardware/HardwareReader.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Whether the card a display machine draws is this machine's: its row's configuration held against
// what the machine itself reads, as a person holds a price card against the goods.
namespace follow {

// How a follow holds its row's configuration against this machine's.
enum class Matching {
    Off,   // nothing compared, the hardware not read
    Warn,  // compared, drawn all the same, the difference said
    Strict // a row that differs is not drawn: the last good picture stays
};
// "off", "warn", "strict" (case aside); nothing for another word.
std::optional<Matching> readMatching(QStringView text);

// One configuration field of the row that names another part than this machine has.
struct ConfigDifference {
    platform::HardwareKind kind;
    QString label;   // the page's own: "处理器", "CPU", "内存"
    QString sheet;   // the row's text
    QString machine; // the reading, in the words --hardware gives it

    bool operator==(const ConfigDifference&) const = default;
};

// Whether the row's text of kind and this machine's reading name different parts, as a person reads
// them: brand words, trademarks, case, blanks, "处理器" and the like aside. Texts that name nothing
// the other can be held against never differ.
// - Processor: the maker, the line (酷睿, 至强, 锐龙, …) and its tier (i5, Ultra 7, R7) where both name
//   them; the model's figures (12400 and 12400F differ) where both have them, one side may name
//   fewer (海光 3250 is 海光 C86 3250); else the cores where both count them.
// - Memory: the size in GB (16GB, 16 G, 8GB×2, 8G+8G alike), rounded up to a size memory is sold in.
// - Disks: each disk's capacity as disks are sold (1TB = 1000GB, powers of ten). A figure that is
//   itself a size disks are sold in is that size; any other figure is what a system shows in powers
//   of two (476.9 GB as Windows writes it, 476.9 GiB, 1.82 TB) and is the sold size its bytes fall
//   on: 476.9 is a 512 GB disk. The row and the machine must list the same disks, in any order.
// - Graphics: every card the row names by its model (RTX 4060 Ti, UHD 730, 780M) must be one of the
//   machine's; a card of the same maker that the machine names without a model may be it.
// - Display: every size in inches the row gives must be within half an inch of a monitor's, where
//   each monitor's size is read.
bool partsDiffer(platform::HardwareKind kind, const QString& sheet, const QString& machine);

// The row's configuration fields that differ from readings (desktop: 处理器, 内存, 硬盘, 显卡, 显示器;
// notebook: CPU, 内存, 硬盘, 显卡), in the order of the page's columns. A field the row leaves empty
// or the machine cannot read is no difference.
QList<ConfigDifference> configDifferences(const batch::Job& job,
                                          const QList<platform::HardwareReading>& readings);

// "配置不符：处理器 表格 i5-12400，本机 英特尔 至强 E5-2680 v4 十四核", several joined with "；"; empty
// without a difference.
QString mismatchText(const QList<ConfigDifference>& differences);

// This machine's readings of the fields compared, below root ("/", or a fixture tree in the tests);
// screens tell a monitor's size where no EDID can be read.
QList<platform::HardwareReading> readComparedHardware(const QDir& root,
                                                      const QList<platform::ScreenSize>& screens = {});

} // namespace follow
