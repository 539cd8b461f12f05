/*
 * Turns raw hardware readings into the wording a shop's price card uses: processor names are
 * stripped of trademark and clock noise and given their Chinese brand words, core counts become
 * Chinese numerals, and memory and disk sizes are snapped to the sizes they are sold in. Monitors
 * get their size in inches, a shop's resolution name and their refresh rate. Every function here
 * is a pure mapping from numbers or text to text. shopPhytiumName feeds into shopCpuName, and
 * diskSizeText feeds into soldDiskGigabytes, so a change to the CPU word table or the disk sizes
 * shows up in both.
 */
#include "core/hardware/ShopWording.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace platform {
namespace {

// The resolution as shops name it: "2K", "1080P".
QString resolutionWords(int width, int height)
{
    // A resolution pair and the text a shop gives it; several pairs can share one word, as
    // 2880×1800 and 2880×1620 both do.
    struct Named {
        int width, height;
        const char16_t* words;
    };
    static constexpr std::array kNames{
        Named{1920, 1080, u"1080P"}, Named{1920, 1200, u"1920×1200"}, Named{2560, 1440, u"2K"},
        Named{2560, 1600, u"2.5K"},  Named{2880, 1800, u"2.8K"},      Named{2880, 1620, u"2.8K"},
        Named{3000, 2000, u"3K"},    Named{3200, 2000, u"3.2K"},      Named{3840, 2160, u"4K"},
        Named{3840, 2400, u"4K"},    Named{5120, 2880, u"5K"},        Named{1280, 720, u"720P"},
    };
    // Only an exact width and height match counts, so 1920×1080 gives "1080P" while 1080×1920 does
    // not.
    for (const Named& named : kNames) {
        if (named.width == width && named.height == height) {
            return QString::fromUtf16(named.words);
        }
    }
    // Any pair not in the table is written out in full, e.g. 1366×768 gives "1366×768".
    return QStringLiteral("%1×%2").arg(width).arg(height);
}

} // namespace

// Writes the count in Chinese numerals up to 99. For 14: tens 1, ones 4, so no tens digit is
// written, then "十", then "四", giving "十四核". For 20: "二" + "十" gives "二十核". For 10: "十核".
QString coreCountInChinese(int cores)
{
    if (cores <= 0) {
        return {};
    }
    // Two cores get the shop word rather than the numeral, which would read "二核".
    if (cores == 2) {
        return QStringLiteral("双核");
    }
    // Indexed by a digit 0–9, so tens and ones must both stay below 10; the cores >= 100 branch
    // guarantees that.
    static constexpr char16_t kDigits[] = u"零一二三四五六七八九";
    QString number;
    const int tens = cores / 10;
    const int ones = cores % 10;
    // From 100 on, Arabic digits are used: 128 gives "128核".
    if (cores >= 100) {
        number = QString::number(cores);
    } else {
        if (tens > 1) {
            number += QChar(kDigits[tens]);
        }
        if (tens > 0) {
            number += QStringLiteral("十");
        }
        // The ones digit is left out after a tens digit when it is zero (so 30 is "三十", not
        // "三十零"). It is kept when there are no tens, as with 7.
        if (ones > 0 || tens == 0) {
            number += QChar(kDigits[ones]);
        }
    }
    return number + QStringLiteral("核");
}

// The order is: drop trademark and marketing fragments, drop "CPU" from Intel and AMD names, split
// Loongson and Phytium names joined by '-' or ',', swap the first matching brand prefix for its
// Chinese words, then append the core count. With 0 or fewer cores nothing is appended.
QString shopCpuName(const QString& modelName, int physicalCores)
{
    QString name = modelName.simplified();
    // The trademark noise and what the core count says better.
    static const QRegularExpression noise(
        QStringLiteral(
            "\\((R|TM|tm|r)\\)|\\b\\d+(st|nd|rd|th) Gen\\b|@\\s*[\\d.]+\\+?\\s*GHz|\\bProcessor\\b|"
            "\\b\\d+-Core\\b|\\bw/\\s*Radeon.*$|\\bwith Radeon.*$"),
        QRegularExpression::CaseInsensitiveOption);
    // simplified() runs again because each removal leaves a double blank where it was.
    name.remove(noise);
    name = name.simplified();
    // "CPU" says nothing in an Intel or AMD name; in another it may be the name itself.
    if (name.startsWith(QLatin1String("Intel ")) || name.startsWith(QLatin1String("AMD "))) {
        // For any other brand the word "CPU" stays, since it may be all the name there is.
        static const QRegularExpression cpuWord(QStringLiteral("\\bCPU\\b"));
        name = name.remove(cpuWord).simplified();
    }
    // "Loongson-3A5000" as the kernel writes it, "Phytium,D2000/8" as some vendors' kernels do.
    static const QRegularExpression joined(QStringLiteral("^(Loongson|Phytium)[-,]\\s*"),
                                           QRegularExpression::CaseInsensitiveOption);
    // "Loongson-3A5000" becomes "Loongson 3A5000", so the prefix table below can match the brand
    // followed by a blank.
    name.replace(joined, QStringLiteral("\\1 "));
    // Longer prefixes come before the shorter ones they begin with ("Intel Core" before "Intel",
    // "ZHAOXIN KaiXian" before "ZHAOXIN"), because the loop stops at the first match.
    static const std::array<std::pair<const char*, const char16_t*>, 14> kWords{{
        {"Intel Core", u"英特尔 酷睿"},
        {"Intel Xeon", u"英特尔 至强"},
        {"Intel Celeron", u"英特尔 赛扬"},
        {"Intel Pentium", u"英特尔 奔腾"},
        {"Intel Atom", u"英特尔 凌动"},
        {"Intel", u"英特尔"},
        {"AMD Ryzen", u"AMD 锐龙"},
        {"AMD Athlon", u"AMD 速龙"},
        {"Hygon", u"海光"},
        {"ZHAOXIN KaiXian", u"兆芯 开先"},
        {"ZHAOXIN KaiSheng", u"兆芯 开胜"},
        {"ZHAOXIN", u"兆芯"},
        {"Loongson", u"龙芯"},
        {"Phytium", u"飞腾"},
    }};
    // Case aside: Zhaoxin's capitals vary between chips and firmware.
    for (const auto& [english, chinese] : kWords) {
        const QString word = QString::fromLatin1(english);
        // The brand must be followed by a blank or be the whole name, so a word that only begins
        // with "Intel" is not translated.
        if (name.startsWith(word + QLatin1Char(' '), Qt::CaseInsensitive) ||
            name.compare(word, Qt::CaseInsensitive) == 0) {
            // The English prefix is replaced and the rest is kept as written: "Intel Core
            // i7-13700H" gives "英特尔 酷睿 i7-13700H".
            name = QString::fromUtf16(chinese) + name.mid(word.size());
            break;
        }
    }
    const QString cores = coreCountInChinese(physicalCores);
    return cores.isEmpty() ? name : name + QLatin1Char(' ') + cores;
}

// Looks up a chip by its core design, compared without case, and exact core count. The same design
// with 4, 8 or 64 cores gives three different chips, and any other count gives an empty result.
QString phytiumChip(const QString& core, int cores)
{
    // Each chip by its cores' design and how many it has; the same design is in several chips.
    struct Chip {
        const char* core;
        int cores;
        const char* name;
    };
    static constexpr std::array kChips{
        Chip{"FTC662", 64, "FT-2000+/64"},
        Chip{"FTC663", 4, "FT-2000/4"},
        Chip{"FTC663", 8, "D2000"},
        Chip{"FTC663", 64, "S2500"},
    };
    for (const Chip& chip : kChips) {
        if (core.compare(QLatin1String(chip.core), Qt::CaseInsensitive) == 0 && cores == chip.cores) {
            return QString::fromLatin1(chip.name);
        }
    }
    return {};
}

// A known chip goes through shopCpuName as "Phytium <chip>", which the table turns into "飞腾 …".
// Without one the generic wording is used, with the count appended only when it is above 0.
QString shopPhytiumName(const QString& chip, int cores)
{
    if (!chip.isEmpty()) {
        return shopCpuName(QStringLiteral("Phytium ") + chip, cores);
    }
    const QString count = coreCountInChinese(cores);
    return count.isEmpty() ? QStringLiteral("飞腾 处理器") : QStringLiteral("飞腾 处理器 ") + count;
}

// Returns the first sold size at or above the usable GiB. 16,252,928 KiB is 15.5 GiB, which is
// over 12 and at most 16, so the result is 16.
int soldMemoryGigabytes(qint64 usableKibibytes)
{
    // Firmware and graphics keep some memory back, so the usable amount is a little below the size
    // sold; the sizes memory is sold in, smallest first.
    static constexpr std::array kSizes{1,  2,  3,  4,  6,  8,  12,  16,  20, 24,
                                       32, 36, 40, 48, 64, 96, 128, 192, 256};
    const double gibibytes = static_cast<double>(usableKibibytes) / (1024.0 * 1024.0);
    for (const int size : kSizes) {
        if (gibibytes <= size) {
            return size;
        }
    }
    // Above 256 GiB the size is rounded up to a multiple of 64: 300 GiB gives ceil(4.69)×64 = 320.
    return static_cast<int>(std::ceil(gibibytes / 64.0) * 64);
}

// Sizes are tried smallest first within a window from 90% to 101% of each. Where windows overlap,
// the smaller size wins: 230 GB falls in both 240's and 250's window and gives 240. 512.1 fails
// 500's 505 limit and lands on 512.
int soldDiskGigabytes(double gigabytes)
{
    // Vendors count in powers of ten, and round their sizes; the kernel's count falls a little short.
    static constexpr std::array kSizes{32,   64,   120,  128,  240,  250,  256,   480,   500,   512,  960,
                                       1000, 2000, 3000, 4000, 6000, 8000, 10000, 12000, 16000, 20000};
    for (const int sold : kSizes) {
        if (gigabytes <= sold * 1.01 && gigabytes >= sold * 0.9) {
            return sold;
        }
    }
    return 0;
}

// Converts bytes to decimal gigabytes, snaps them to a sold size where one is near, and otherwise
// rounds to the nearest whole GB. For example, 1e12 bytes is 1000 GB, which gives "1TB", while
// 1500 GB matches no sold size and stays "1500GB".
QString diskSizeText(qint64 bytes)
{
    const double gigabytes = static_cast<double>(bytes) / 1e9;
    const int sold = soldDiskGigabytes(gigabytes);
    const int size = sold > 0 ? sold : static_cast<int>(std::lround(gigabytes));
    // Only whole terabytes are written in TB; 3000 gives "3TB", while 1500 stays in GB.
    if (size >= 1000 && size % 1000 == 0) {
        return QStringLiteral("%1TB").arg(size / 1000);
    }
    return QStringLiteral("%1GB").arg(size);
}

QString monitorText(const Monitor& monitor)
{
    QStringList words;
    if (monitor.diagonalInches > 0) {
        // The diagonal is printed with one decimal and the ".0" is dropped, so 27.0 gives "27英寸"
        // and 15.6 gives "15.6英寸". A diagonal of 0 or less leaves the size out.
        words << QString::number(monitor.diagonalInches, 'f', 1).remove(QStringLiteral(".0")) +
                     QStringLiteral("英寸");
    }
    words << resolutionWords(monitor.width, monitor.height);
    if (monitor.refreshHz > 0) {
        words << QStringLiteral("%1Hz").arg(monitor.refreshHz);
    }
    return words.join(QLatin1Char(' '));
}

} // namespace platform
