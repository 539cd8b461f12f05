/*
 * Compares what a sheet row says of the hardware with what this machine reads of itself, one part
 * at a time, and phrases what differs. configDifferences keeps the page fields that carry a
 * hardware kind compared on the job's page and orders them by template column. It takes the sheet
 * text and the matching reading for each field and asks partsDiffer. Each kind has its own parser:
 * processor names, sizes for memory and disks, graphics cards and inches. Each parser pulls out
 * what both sides name, and most kinds count a clash only when both sides gave something
 * comparable. mismatchText joins the differences into one line, and readMatching reads the
 * off/warn/strict setting.
 */
#include "core/follow/ConfigMatch.h"

#include "core/hardware/ShopWording.h"
#include "core/page/PageFields.h"
#include "core/wallpaper/FormReading.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace follow {

namespace {

using platform::HardwareKind;

// The text as it is compared: trademarks gone, full-width forms folded ("ｉ５", "１６ＧＢ"), lower case.
QString plain(const QString& text)
{
    // These are removed before NFKC, which would otherwise fold ™ into the letters "TM" and leave
    // a stray word behind.
    static const QRegularExpression marks(QStringLiteral("\\((?:r|tm|c)\\)|[®™©℗]"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString folded = text;
    folded.remove(marks);
    // Lower case comes last, so every pattern below is written in lower case only.
    return folded.normalized(QString::NormalizationForm_KC).toLower();
}

// The words of a text that hold a figure: "i5-12400f" gives "12400f" once the tier is taken out.
QStringList figures(const QString& text)
{
    // Chinese characters split words too, so "锐龙7" gives the single word "7".
    static const QRegularExpression apart(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    QStringList words;
    for (const QString& word : text.split(apart, Qt::SkipEmptyParts)) {
        if (word.contains(digit)) {
            words << word;
        }
    }
    return words;
}

// "十四" 14, "八" 8, "两" and "双" 2; 0 for what is no number.
int chineseNumber(QStringView text)
{
    // A character's index in this string is its value.
    static constexpr std::u16string_view kDigits = u"零一二三四五六七八九";
    int tens = 0;
    int ones = 0;
    for (const QChar c : text) {
        if (c == u'十') {
            // 十 alone is ten ("十四": tens 1). After a digit, that digit is the tens ("二十": tens 2,
            // ones 0, giving 20).
            tens = ones == 0 ? 1 : ones;
            ones = 0;
        } else if (c == u'两' || c == u'双') {
            ones = 2;
        } else if (const auto at = kDigits.find(c.unicode()); at != std::u16string_view::npos) {
            ones = static_cast<int>(at);
        } else {
            // Any other character makes the whole text no number: "一百" gives 0.
            return 0;
        }
    }
    // "十四" gives 1×10+4 = 14. Only values up to 99 come out, and a later digit overwrites an
    // earlier one ("三四" gives 4).
    return tens * 10 + ones;
}

int numberOf(const QString& text)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    // Arabic figures first ("8" is 8); otherwise the text is read as Chinese numerals.
    return ok ? number : chineseNumber(text);
}

// --- Processors.

struct Processor {
    QString maker;
    QString line; // "core", "xeon", "ryzen", …
    QString tier; // "i5", "ultra7", "r7"
    // The words that hold a figure once the tier and any noise are gone; compared as sets.
    QSet<QString> model;
    // 0 means no core count was found.
    int cores = 0;
};

struct Line {
    const char* name;
    const char* maker;
    // Unused slots are nullptr, and names skips them.
    std::array<const char16_t*, 3> words; // English as whole words, Chinese anywhere
};

// The lines processors are sold under, each with its maker; the more particular first.
constexpr std::array kLines{
    Line{"threadripper", "amd", {u"threadripper", u"线程撕裂者", nullptr}},
    Line{"ryzen", "amd", {u"ryzen", u"锐龙", nullptr}},
    Line{"athlon", "amd", {u"athlon", u"速龙", nullptr}},
    Line{"epyc", "amd", {u"epyc", u"霄龙", nullptr}},
    Line{"xeon", "intel", {u"xeon", u"至强", nullptr}},
    Line{"celeron", "intel", {u"celeron", u"赛扬", nullptr}},
    Line{"pentium", "intel", {u"pentium", u"奔腾", nullptr}},
    Line{"atom", "intel", {u"atom", u"凌动", nullptr}},
    Line{"core", "intel", {u"core", u"酷睿", nullptr}},
};

// Consulted only when no product line has already set the maker. Huawei's processors are named by
// "kunpeng" or "鲲鹏" as well as the company.
constexpr std::array kMakers{
    Line{"intel", "intel", {u"intel", u"英特尔", nullptr}},
    Line{"amd", "amd", {u"amd", u"超威", nullptr}},
    Line{"hygon", "hygon", {u"hygon", u"海光", nullptr}},
    Line{"zhaoxin", "zhaoxin", {u"zhaoxin", u"兆芯", nullptr}},
    Line{"loongson", "loongson", {u"loongson", u"龙芯", nullptr}},
    Line{"phytium", "phytium", {u"phytium", u"飞腾", nullptr}},
    Line{"huawei", "huawei", {u"kunpeng", u"鲲鹏", u"华为"}},
};

// Whether text holds word: an English one as a whole word ("core" is not in "cores"), a Chinese one
// anywhere.
bool hasWord(const QString& text, QStringView word)
{
    // Only ASCII letters, digits and '_' join a word, so Chinese text right beside "core" does not
    // block a match. Positions outside the text count as no neighbour.
    const auto partOfAWord = [&text](qsizetype at) {
        if (at < 0 || at >= text.size()) {
            return false;
        }
        const QChar c = text.at(at);
        return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_');
    };
    // Every occurrence is tried: in "cores core", the first hit sits inside "cores" and fails, and
    // the second succeeds.
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        // A word beginning with a non-ASCII character matches anywhere.
        if (word.front().unicode() >= 0x80 || (!partOfAWord(at - 1) && !partOfAWord(at + word.size()))) {
            return true;
        }
    }
    return false;
}

bool names(const QString& text, const Line& line)
{
    return std::any_of(line.words.begin(), line.words.end(), [&text](const char16_t* word) {
        return word != nullptr && hasWord(text, QStringView(word));
    });
}

// Example: "Intel® Core™ i5-12400F 6核" becomes "intel core i5-12400f 6核". That gives cores 6, line
// core, maker intel and tier i5, with the model {"12400f"}.
Processor processorOf(const QString& written)
{
    QString text = plain(written);
    Processor processor;
    // What counts the cores and the threads, what says the speed, the generation, the cache or the
    // power: none of it is the model.
    static const QRegularExpression cores(
        QStringLiteral("(\\d+|[零一二两三四五六七八九十双]+)\\s*(?:核(?!显)|-?\\s*cores?\\b)"));
    // "6c12t" sets cores to 6 and drops the thread count. The core pattern below runs afterwards
    // and overwrites this if it also finds a count.
    static const QRegularExpression coresAndThreads(QStringLiteral("\\b(\\d+)c(\\d+)t\\b"));
    static const QRegularExpression noise(QStringLiteral(
        "(?:\\d+|[零一二两三四五六七八九十]+)\\s*(?:线程|threads?\\b)|@|\\d+(?:\\.\\d+)?\\s*[gm]hz\\b|"
        "\\b\\d+(?:st|nd|rd|th)\\s*gen\\b|第?\\s*(?:\\d+|[一二三四五六七八九十]+)\\s*代|"
        "\\d+(?:\\.\\d+)?\\s*mb?\\s*(?:缓存|cache)|\\b\\d+\\s*mb\\b|\\b\\d+\\s*(?:w|nm)\\b|\\bx86(?:[-_]64)?"
        "\\b|"
        "\\b(?:x|amd|arm)64\\b"));
    // Each found count is removed from the text so its figure is not read as a model.
    if (const QRegularExpressionMatch match = coresAndThreads.match(text); match.hasMatch()) {
        processor.cores = match.captured(1).toInt();
        text.remove(match.capturedStart(), match.capturedLength());
    }
    // 核(?!显) keeps "核显" (integrated graphics) from being read as a core count. "8 cores", "8-core"
    // and "八核" are all taken.
    if (const QRegularExpressionMatch match = cores.match(text); match.hasMatch()) {
        processor.cores = numberOf(match.captured(1));
        text.remove(match.capturedStart(), match.capturedLength());
    }
    // Noise becomes a space rather than nothing, so the words on either side stay apart.
    text.replace(noise, QStringLiteral(" "));
    // The first line in kLines order wins, which is why the more particular lines come first.
    for (const Line& line : kLines) {
        if (names(text, line)) {
            processor.line = QLatin1String(line.name);
            processor.maker = QLatin1String(line.maker);
            break;
        }
    }
    for (const Line& maker : kMakers) {
        // Once one maker is set, the condition stops later entries in the list from replacing it.
        if (processor.maker.isEmpty() && names(text, maker)) {
            processor.maker = QLatin1String(maker.maker);
        }
    }
    // The tier, in each maker's way of writing it: "i5", "Ultra 7", "锐龙 7", "R7".
    struct Tier {
        QRegularExpression pattern;
        QLatin1String prefix;
        QLatin1String line;
        QLatin1String maker;
    };
    static const std::array kTiers{
        Tier{QRegularExpression(QStringLiteral("(?<![a-z0-9])i([3579])(?![0-9a-z])")), QLatin1String("i"),
             QLatin1String("core"), QLatin1String("intel")},
        Tier{QRegularExpression(QStringLiteral("\\bultra\\s*([3579])(?![0-9])")), QLatin1String("ultra"),
             QLatin1String("core"), QLatin1String("intel")},
        Tier{QRegularExpression(QStringLiteral("(?:\\bryzen|锐龙)\\s*([3579])(?![0-9])")), QLatin1String("r"),
             QLatin1String("ryzen"), QLatin1String("amd")},
        Tier{QRegularExpression(QStringLiteral("(?<![a-z0-9])r([3579])(?![0-9a-z])")), QLatin1String("r"),
             QLatin1String("ryzen"), QLatin1String("amd")},
    };
    // Only the first matching tier pattern is used. A tier that contradicts a named line keeps
    // that line and maker, so the tier then clashes on its own.
    for (const Tier& tier : kTiers) {
        if (const QRegularExpressionMatch match = tier.pattern.match(text); match.hasMatch()) {
            processor.tier = tier.prefix + match.captured(1);
            if (processor.line.isEmpty() || processor.line == tier.line) {
                processor.line = tier.line;
                processor.maker = tier.maker;
            }
            // The tier is blanked out so that its digit does not become a model figure.
            text.replace(match.capturedStart(), match.capturedLength(), QStringLiteral(" "));
            break;
        }
    }
    // "FT2000/4" as "FT-2000/4", "E5-2680V4" as "E5-2680 v4"; "12400F" stays one model.
    static const QRegularExpression lineBeforeFigure(QStringLiteral("\\b([a-z]{2,})(?=[0-9])"));
    static const QRegularExpression version(QStringLiteral("([0-9])(v[0-9]+)\\b"));
    // Two or more letters directly before a digit are split off: "ft2000/4" gives the figures
    // "2000" and "4". "e5" has one letter and stays whole.
    text.replace(lineBeforeFigure, QStringLiteral("\\1 "));
    // "2680v4" becomes "2680 v4", so "e5-2680v4" gives {"e5", "2680", "v4"}.
    text.replace(version, QStringLiteral("\\1 \\2"));
    const QStringList model = figures(text);
    processor.model = QSet<QString>(model.begin(), model.end());
    return processor;
}

bool processorsDiffer(const QString& sheet, const QString& machine)
{
    const Processor a = processorOf(sheet);
    const Processor b = processorOf(machine);
    const auto bothAndUnlike = [](const QString& x, const QString& y) {
        return !x.isEmpty() && !y.isEmpty() && x != y;
    };
    // Maker, line and tier are checked first. Each counts only when both sides name one.
    if (bothAndUnlike(a.maker, b.maker) || bothAndUnlike(a.line, b.line) || bothAndUnlike(a.tier, b.tier)) {
        return true;
    }
    // One side may name the model more fully ("海光 3250", "海光 C86 3250"); none of its figures may
    // be unlike the other's.
    if (!a.model.isEmpty() && !b.model.isEmpty()) {
        // Example: {"3250"} against {"c86", "3250"}: one set holds the other, so they match. When
        // both sides give models, cores are never compared.
        return !a.model.contains(b.model) && !b.model.contains(a.model);
    }
    // Cores decide only when at least one side gives no model figures.
    return a.cores > 0 && b.cores > 0 && a.cores != b.cores;
}

// --- Sizes: memory and disks.

struct Size {
    double value = 0;
    QString unit;
};

// A figure and its unit, of the units given; a speed ("6Gb/s") is none.
QRegularExpression sizePattern(const char* units)
{
    // A figure not preceded by a letter, digit or dot, followed by one of the units and not by a
    // further letter. The "/s" lookahead rejects speeds such as "6gb/s".
    return QRegularExpression(
        QStringLiteral("(?<![a-z0-9.])(\\d+(?:\\.\\d+)?)\\s*(%1)(?![a-z])(?!\\s*/\\s*s)")
            .arg(QLatin1String(units)));
}

// Each size the text gives, as often as it counts it ("2×8GB", "1TB×2"), in order; sizes with a "+"
// between them are one group.
QList<QList<Size>> sizesOf(const QString& text, const QRegularExpression& size)
{
    const QString plainText = plain(text);
    static const QRegularExpression countBefore(QStringLiteral("(?<![0-9.])(\\d{1,2})\\s*[x×*]\\s*$"));
    static const QRegularExpression countAfter(QStringLiteral("^\\s*[x×*]\\s*(\\d{1,2})(?![0-9.])"));
    static const QRegularExpression plus(QStringLiteral("^\\s*\\+\\s*$"));
    QList<QList<Size>> groups;
    qsizetype end = -1;
    QRegularExpressionMatchIterator found = size.globalMatch(plainText);
    while (found.hasNext()) {
        const QRegularExpressionMatch match = found.next();
        int count = 1;
        // A count stands right beside its size: only a few characters round it are looked at.
        const qsizetype from = std::max<qsizetype>(0, match.capturedStart() - 8);
        const QRegularExpressionMatch before =
            countBefore.match(plainText.mid(from, match.capturedStart() - from));
        const QRegularExpressionMatch after = countAfter.match(plainText.mid(match.capturedEnd(), 8));
        if (before.hasMatch()) {
            // A count before the size takes precedence over one after it: "2×8gb" gives two 8 GB
            // sizes.
            count = before.captured(1).toInt();
        } else if (after.hasMatch()) {
            count = after.captured(1).toInt();
        }
        // A size joins the previous group only when a lone "+" with spaces stands between them, so
        // "8g+8g" is one group of two.
        const bool joined = end >= 0 &&
                            plus.match(plainText.mid(end, match.capturedStart() - end)).hasMatch() &&
                            !groups.isEmpty();
        if (!joined) {
            groups.append(QList<Size>());
        }
        // std::max keeps a "0×" count from dropping the size entirely.
        for (int n = 0; n < std::max(count, 1); ++n) {
            groups.last().append(Size{match.captured(1).toDouble(), match.captured(2)});
        }
        // The end moves past an after-count, so "1tb×2 + 512gb" still joins into one group.
        end = after.hasMatch() ? match.capturedEnd() + after.capturedLength() : match.capturedEnd();
    }
    return groups;
}

// The memory the text gives, in GB as memory is sold; 0 where it gives none. The first size counts
// ("16GB（8GB×2）"), with what "+" adds to it ("8G+8G").
int memoryOf(const QString& text)
{
    static const QRegularExpression memorySize = sizePattern("gib|gb|g|mb|tb");
    const QList<QList<Size>> groups = sizesOf(text, memorySize);
    // Text with no size gives 0, and partsDiffer then never compares memory.
    if (groups.isEmpty()) {
        return 0;
    }
    double gigabytes = 0;
    // Only the first group counts: in "16gb(8gb×2)" the parenthesis is no "+", so the groups are
    // [16] and [8, 8], and 16 is used.
    for (const Size& size : groups.first()) {
        gigabytes += size.value * (size.unit == QLatin1String("mb")   ? 1.0 / 1024
                                   : size.unit == QLatin1String("tb") ? 1024.0
                                                                      : 1.0);
    }
    if (gigabytes <= 0) {
        return 0;
    }
    // The sum is scaled by 1024×1024 before platform::soldMemoryGigabytes turns it into the
    // result.
    return platform::soldMemoryGigabytes(std::llround(gigabytes * 1024 * 1024));
}

// A disk's capacity as it is sold, in GB (powers of ten). A figure that is itself a sold size is
// that size; any other is read as a system shows it, in powers of two, and is the sold size its
// bytes fall on (476.9 GB: 512); else the decimal size nearest (1.5TB: 1500).
int soldDiskOf(const Size& size)
{
    // A unit beginning with 't' is terabytes. One containing 'i' (tib, gib) is binary and never
    // tried as a decimal sold size.
    const bool terabytes = size.unit.startsWith(QLatin1Char('t'));
    const bool binary = size.unit.contains(QLatin1Char('i'));
    if (!binary) {
        const double decimal = size.value * (terabytes ? 1000.0 : 1.0);
        const int sold = platform::soldDiskGigabytes(decimal);
        // The decimal reading is kept only when the figure is exactly a sold size. Anything else
        // tries the powers-of-two reading first.
        if (sold > 0 && std::abs(decimal - sold) < 1e-6) {
            return sold;
        }
    }
    const double fromPowersOfTwo = size.value * (terabytes ? 1099.511627776 : 1.073741824);
    if (const int sold = platform::soldDiskGigabytes(fromPowersOfTwo); sold > 0) {
        return sold;
    }
    const double decimal = size.value * (terabytes ? 1000.0 : 1.0);
    // The decimal fallback is for decimal units only.
    if (const int sold = platform::soldDiskGigabytes(decimal); !binary && sold > 0) {
        return sold;
    }
    // Used when no sold size is found: binary units round their powers-of-two value, other units
    // their decimal value.
    return static_cast<int>(std::lround(binary ? fromPowersOfTwo : decimal));
}

QList<int> disksOf(const QString& text)
{
    QList<int> disks;
    static const QRegularExpression diskSize = sizePattern("tib|tb|t|gib|gb|g");
    for (const QList<Size>& group : sizesOf(text, diskSize)) {
        for (const Size& size : group) {
            disks << soldDiskOf(size);
        }
    }
    // Sorting makes the comparison ignore order: "1TB + 512GB" and "512G, 1T" give the same list.
    // The counts must still agree.
    std::sort(disks.begin(), disks.end());
    return disks;
}

// --- Graphics.

struct Card {
    QString maker;
    QSet<QString> models; // a name may give several: "Radeon RX 7600/7600 XT"
};

Card cardOf(const QString& written)
{
    QString text = plain(written);
    // "RTX4060Ti" as "rtx 4060 ti"; the memory, its type and its width are no model.
    static const QRegularExpression lineBeforeFigure(QStringLiteral("\\b(rtx|gtx|gt|rx|mx|uhd|hd)(?=\\d)"));
    static const QRegularExpression suffixAfterFigure(QStringLiteral("(\\d)(ti|super|xtx|xt|gre)\\b"));
    static const QRegularExpression noModel(
        QStringLiteral("^(?:\\d+(?:g|gb|m|mb)|g?ddr\\d+x?|\\d+bits?|\\d+w|pcie?\\d*|\\d+hz)$"));
    static const QRegularExpression suffix(QStringLiteral("^(?:ti|super|xtx|xt|gre)$"));
    text.replace(lineBeforeFigure, QStringLiteral("\\1 "));
    text.replace(suffixAfterFigure, QStringLiteral("\\1 \\2"));
    static const QRegularExpression nvidia(
        QStringLiteral("\\b(?:rtx|gtx|geforce|quadro|nvidia|mx)\\b|英伟达"));
    static const QRegularExpression amd(QStringLiteral("\\b(?:radeon|rx|amd|firepro)\\b"));
    static const QRegularExpression intel(QStringLiteral("\\b(?:intel|arc|uhd|iris|hd)\\b|英特尔|锐炬"));
    const bool isNvidia = nvidia.match(text).hasMatch();
    const bool isAmd = amd.match(text).hasMatch();
    const bool isIntel = intel.match(text).hasMatch();
    Card card;
    // A maker is set only when exactly one family's words appear. A text with words from two
    // families gets no maker.
    if (int(isNvidia) + int(isAmd) + int(isIntel) == 1) {
        card.maker = isNvidia ? QStringLiteral("nvidia")
                     : isAmd  ? QStringLiteral("amd")
                              : QStringLiteral("intel");
    }
    static const QRegularExpression apart(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    const QStringList words = text.split(apart, Qt::SkipEmptyParts);
    for (qsizetype at = 0; at < words.size(); ++at) {
        // Memory sizes, memory types, bus widths, power, PCIe and refresh figures are skipped:
        // "8gb", "gddr6", "128bit" and "pcie4" are no models.
        if (!words[at].contains(digit) || noModel.match(words[at]).hasMatch()) {
            continue;
        }
        QString model = words[at];
        if (at + 1 < words.size() && suffix.match(words[at + 1]).hasMatch()) {
            // A following suffix word is joined on: "4060", "ti" gives "4060ti".
            model += words[at + 1];
        }
        card.models << model;
    }
    return card;
}

QList<Card> cardsOf(const QString& text, const QRegularExpression& between)
{
    QList<Card> cards;
    for (const QString& part : text.split(between, Qt::SkipEmptyParts)) {
        cards << cardOf(part);
    }
    return cards;
}

bool graphicsDiffer(const QString& sheet, const QString& machine)
{
    // A sheet may separate cards with plus signs, 、, commas, semicolons or " / ". The "/" needs
    // spaces around it, so "7600/7600 xt" stays one card. The machine's reading is split only at "
    // + ".
    static const QRegularExpression sheetParts(QStringLiteral("[+＋、,，;；]|\\s/\\s"));
    static const QRegularExpression machineParts(QStringLiteral(" \\+ "));
    const QList<Card> machineCards = cardsOf(machine, machineParts);
    for (const Card& named : cardsOf(sheet, sheetParts)) {
        if (named.models.isEmpty()) {
            continue; // "集成显卡", "锐炬 Xe": nothing to hold against a card
        }
        bool found = false;
        bool unknown = false;
        for (const Card& card : machineCards) {
            // A card whose maker is unknown on either side counts as the same maker.
            const bool sameMaker = named.maker.isEmpty() || card.maker.isEmpty() || named.maker == card.maker;
            found = found || named.models.intersects(card.models);
            // A machine card of a compatible maker with no model read might be the named card, so
            // it cannot count against it.
            unknown = unknown || (sameMaker && card.models.isEmpty());
        }
        // A named card differs only when no machine card shares a model and none could be it. With
        // no machine cards at all, any named model differs.
        if (!found && !unknown) {
            return true;
        }
    }
    return false;
}

// --- Displays.

QList<double> inchesOf(const QString& text)
{
    // A figure of one to three digits, not preceded by a digit or dot, followed by an inch word or
    // mark.
    static const QRegularExpression inches(
        QStringLiteral("(?<![0-9.])(\\d{1,3}(?:\\.\\d+)?)\\s*(?:英寸|寸|吋|\"|”|″|''|inch(?:es)?\\b)"));
    QList<double> sizes;
    QRegularExpressionMatchIterator found = inches.globalMatch(plain(text));
    while (found.hasNext()) {
        sizes << found.next().captured(1).toDouble();
    }
    return sizes;
}

bool displaysDiffer(const QString& sheet, const QString& machine)
{
    QList<double> monitors;
    for (const QString& monitor : machine.split(QStringLiteral(" + "), Qt::SkipEmptyParts)) {
        const QList<double> sizes = inchesOf(monitor);
        if (sizes.isEmpty()) {
            // Each monitor contributes only its first size.
            return false; // a monitor of a size not read may be the one the row means
        }
        monitors << sizes.first();
    }
    if (monitors.isEmpty()) {
        return false;
    }
    for (const double size : inchesOf(sheet)) {
        // Each size the sheet names must lie within half an inch of some monitor: 23.8 matches a
        // 24-inch monitor, 27 does not.
        if (std::none_of(monitors.begin(), monitors.end(),
                         [size](double monitor) { return std::abs(monitor - size) <= 0.5 + 1e-9; })) {
            return true;
        }
    }
    return false;
}

bool compared(HardwareKind kind, Page page)
{
    switch (kind) {
    case HardwareKind::Cpu:
    case HardwareKind::Memory:
    case HardwareKind::Disk:
    case HardwareKind::Graphics:
        return true;
    case HardwareKind::Display:
        return page ==
               Page::Desktop; // a notebook's own panel is its model's, and a monitor may be plugged in
    case HardwareKind::OperatingSystem:
    case HardwareKind::NetworkCard:
        return false;
    }
    return false;
}

} // namespace

std::optional<Matching> readMatching(QStringView text)
{
    // Surrounding spaces and case are ignored: " Strict " gives Strict. Any other word gives
    // nullopt.
    const QString word = text.trimmed().toString().toLower();
    if (word == QLatin1String("off")) {
        return Matching::Off;
    }
    if (word == QLatin1String("warn")) {
        return Matching::Warn;
    }
    if (word == QLatin1String("strict")) {
        return Matching::Strict;
    }
    return std::nullopt;
}

bool partsDiffer(HardwareKind kind, const QString& sheet, const QString& machine)
{
    switch (kind) {
    case HardwareKind::Cpu:
        return processorsDiffer(sheet, machine);
    case HardwareKind::Memory: {
        const int a = memoryOf(sheet);
        const int b = memoryOf(machine);
        // Memory is compared only when both sides give a size.
        return a > 0 && b > 0 && a != b;
    }
    case HardwareKind::Disk: {
        const QList<int> a = disksOf(sheet);
        const QList<int> b = disksOf(machine);
        // Disk lists must agree in both count and sizes: [512, 1000] against [512] differs.
        return !a.isEmpty() && !b.isEmpty() && a != b;
    }
    case HardwareKind::Graphics:
        return graphicsDiffer(sheet, machine);
    case HardwareKind::Display:
        return displaysDiffer(sheet, machine);
    case HardwareKind::OperatingSystem:
    case HardwareKind::NetworkCard:
        return false;
    }
    return false;
}

QList<ConfigDifference> configDifferences(const batch::Job& job,
                                          const QList<platform::HardwareReading>& readings)
{
    // Only fields that name a hardware kind, are compared on this page and are present on it are
    // kept.
    std::vector<const PageField*> fields;
    for (const PageField& field : kPageFields) {
        if (field.hardware && compared(*field.hardware, job.page) && field.on(job.page).present()) {
            fields.push_back(&field);
        }
    }
    // Sorting by template column puts the differences in the order of the sheet's columns.
    std::sort(fields.begin(), fields.end(), [&job](const PageField* a, const PageField* b) {
        return a->on(job.page).templateColumn < b->on(job.page).templateColumn;
    });
    DesktopForm desktop = job.desktop;
    NotebookForm notebook = job.notebook;
    QList<ConfigDifference> differences;
    for (const PageField* const field : fields) {
        // A desktop page reads the desktop form; any other page reads the notebook form.
        const QString* const text =
            job.page == Page::Desktop ? formText(desktop, field->key) : formText(notebook, field->key);
        // simplified collapses runs of spaces and line breaks. The same text is shown in the
        // message.
        const QString sheet = text == nullptr ? QString() : text->simplified();
        const auto reading =
            std::find_if(readings.begin(), readings.end(),
                         [field](const platform::HardwareReading& r) { return r.kind == *field->hardware; });
        // Empty sheet text, no reading, or a reading that was not read all leave the field
        // uncompared.
        if (sheet.isEmpty() || reading == readings.end() || !reading->field.isRead()) {
            continue;
        }
        const QString machine = reading->field.value.simplified();
        if (partsDiffer(*field->hardware, sheet, machine)) {
            differences << ConfigDifference{*field->hardware, field->on(job.page).label.toString(), sheet,
                                            machine};
        }
    }
    return differences;
}

QString mismatchText(const QList<ConfigDifference>& differences)
{
    // An empty string, so callers can test the result with isEmpty.
    if (differences.isEmpty()) {
        return {};
    }
    QStringList parts;
    for (const ConfigDifference& difference : differences) {
        // One clause per difference, in field order, joined by full-width semicolons after the
        // "配置不符：" prefix.
        parts << QStringLiteral("%1 表格 %2，本机 %3")
                     .arg(difference.label, difference.sheet, difference.machine);
    }
    return QStringLiteral("配置不符：") + parts.join(QStringLiteral("；"));
}

QList<platform::HardwareReading> readComparedHardware(const QDir& root,
                                                      const QList<platform::ScreenSize>& screens)
{
    // One reading per compared kind, each from the same root. Only the display reader is given the
    // screens.
    return {
        {HardwareKind::Cpu, platform::readCpu(root)},
        {HardwareKind::Memory, platform::readMemory(root)},
        {HardwareKind::Disk, platform::readDisks(root)},
        {HardwareKind::Graphics, platform::readGraphics(root)},
        {HardwareKind::Display, platform::readDisplays(root, screens)},
    };
}

} // namespace follow
