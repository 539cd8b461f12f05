/*
 * Reads this machine's processor, memory, disks, graphics, displays, operating system and network
 * cards from a Linux file tree under a given root, and words each as a shop would. Its sources are
 * procfs, sysfs, the SMBIOS table, EDID blobs, os-release and the PCI ID list. Every path resolves
 * against root, so the readers work on any directory laid out like /. Each reader returns a
 * HardwareField holding either the text or a problem message, and readThisMachine runs all seven
 * in a fixed order. Decoding of raw bytes and numbers sits in functions that take data already
 * read.
 */
#include "platform/HardwareReader.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

// A leading slash is dropped so an absolute path still lands under root. At most limit bytes are
// read, 1 MiB unless given, and a file that cannot be opened gives an empty array, which callers
// treat as absent.
QByteArray readFile(const QDir& root, const QString& path, qint64 limit = 1 << 20)
{
    QFile file(root.filePath(path.startsWith(QLatin1Char('/')) ? path.mid(1) : path));
    return file.open(QIODevice::ReadOnly) ? file.read(limit) : QByteArray();
}

QString readText(const QDir& root, const QString& path)
{
    // Trimmed because sysfs values end in a newline; comparisons such as == "1" rely on that.
    return QString::fromUtf8(readFile(root, path)).trimmed();
}

HardwareField found(const QString& value)
{
    // found fills only the value and missing only the problem.
    return {value, {}};
}

HardwareField missing(const QString& problem)
{
    return {{}, problem};
}

// --- PCI devices and their names.

struct PciDevice {
    QString address; // "0000:01:00.0"
    uint classCode = 0;
    uint vendor = 0;
    uint device = 0;
    QString sysfs; // its folder below root
};

// Keeps devices whose class code's top prefixBits bits equal classPrefix. The class file holds 24
// bits, so with prefixBits 8 a VGA controller's 0x030000 shifts to 0x03 and matches classPrefix
// 0x03. A device whose class, vendor or device cannot be read as hex is left out, and the list
// follows folder-name order.
QList<PciDevice> pciDevices(const QDir& root, uint classPrefix, int prefixBits)
{
    QList<PciDevice> devices;
    const QDir bus(root.filePath(QStringLiteral("sys/bus/pci/devices")));
    for (const QString& address :
         bus.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString folder = QStringLiteral("sys/bus/pci/devices/") + address;
        bool classOk = false;
        bool vendorOk = false;
        bool deviceOk = false;
        PciDevice device{address, readText(root, folder + QStringLiteral("/class")).toUInt(&classOk, 16),
                         readText(root, folder + QStringLiteral("/vendor")).toUInt(&vendorOk, 16),
                         readText(root, folder + QStringLiteral("/device")).toUInt(&deviceOk, 16), folder};
        if (classOk && vendorOk && deviceOk && (device.classCode >> (24 - prefixBits)) == classPrefix) {
            devices << device;
        }
    }
    return devices;
}

// Names of vendors and devices from the system's PCI ID list (the pci.ids format).
class PciNames {
public:
    explicit PciNames(const QDir& root)
    {
        // The first of the two usual locations with any content wins; if neither has any, every
        // lookup gives empty names.
        for (const char* path : {"usr/share/misc/pci.ids", "usr/share/hwdata/pci.ids"}) {
            m_text = readFile(root, QString::fromLatin1(path), 8 << 20);
            if (!m_text.isEmpty()) {
                break;
            }
        }
    }

    QString vendor(uint vendorId) const { return lookUp(vendorId, std::nullopt).first; }
    QString device(uint vendorId, uint deviceId) const { return lookUp(vendorId, deviceId).second; }

private:
    std::pair<QString, QString> lookUp(uint vendorId, std::optional<uint> deviceId) const
    {
        // The list writes ids as four lower-case hex digits, as QByteArray::number also does:
        // 0x10de becomes "10de".
        const QByteArray vendorKey = QByteArray::number(vendorId, 16).rightJustified(4, '0');
        const QByteArray deviceKey =
            deviceId ? QByteArray::number(*deviceId, 16).rightJustified(4, '0') : QByteArray();
        QString vendorName;
        bool inVendor = false;
        // Vendor lines start in column 0 as "xxxx  Name". Their devices follow, indented by one
        // tab as "\txxxx  Name", and subsystem lines by two tabs, which the second-tab test skips.
        for (const QByteArray& line : m_text.split('\n')) {
            if (line.isEmpty() || line.startsWith('#')) {
                continue;
            }
            if (line.at(0) != '\t') {
                if (inVendor) {
                    break; // past the vendor's devices
                }
                if (line.startsWith(vendorKey + "  ")) {
                    inVendor = true;
                    // mid(6) skips the four hex digits and two spaces; mid(7) below also skips the
                    // tab.
                    vendorName = QString::fromUtf8(line.mid(6)).trimmed();
                    if (!deviceId) {
                        break;
                    }
                }
                continue;
            }
            if (inVendor && line.size() > 7 && line.at(1) != '\t' && line.mid(1, 4) == deviceKey) {
                return {vendorName, QString::fromUtf8(line.mid(7)).trimmed()};
            }
        }
        // A vendor found without the device still returns the vendor's name; an unknown vendor
        // gives two empty strings.
        return {vendorName, {}};
    }

    QByteArray m_text;
};

// The part of a PCI device name in brackets, where the list gives the marketing name.
QString marketingName(const QString& name)
{
    // Only a bracket at the very end counts: "Chip [Card Name]" gives "Card Name", and a name
    // without one comes back whole.
    static const QRegularExpression bracket(QStringLiteral("\\[([^\\]]+)\\]\\s*$"));
    const QRegularExpressionMatch match = bracket.match(name);
    return match.hasMatch() ? match.captured(1) : name;
}

// The PCI vendor ids the constants' names give; they decide the vendor word below and how built-in
// graphics are told from cards.
constexpr uint kIntel = 0x8086;
constexpr uint kAmd = 0x1002;
constexpr uint kNvidia = 0x10de;

QString vendorInChinese(uint vendor, const QString& listed)
{
    switch (vendor) {
    case kIntel:
        return QStringLiteral("英特尔");
    case kAmd:
        return QStringLiteral("AMD");
    case kNvidia:
        return QStringLiteral("英伟达");
    default:
        // Other vendors keep the first word of their listed name, so "Foo Bar Inc." gives "Foo";
        // with no list entry the result is empty.
        return listed.section(QLatin1Char(' '), 0, 0);
    }
}

// --- Block devices.

bool isInternalDisk(const QDir& root, const QString& name)
{
    // These are prefixes, so "md" also drops md127 and "sr" every optical drive; the list is built
    // once, on the first call.
    static const QStringList kVirtual{QStringLiteral("loop"), QStringLiteral("zram"), QStringLiteral("ram"),
                                      QStringLiteral("dm-"),  QStringLiteral("md"),   QStringLiteral("sr"),
                                      QStringLiteral("fd"),   QStringLiteral("nbd")};
    for (const QString& prefix : kVirtual) {
        if (name.startsWith(prefix)) {
            return false;
        }
    }
    const QString folder = QStringLiteral("sys/block/") + name;
    // Removable media such as USB sticks and card readers report 1 here and are left out.
    if (readText(root, folder + QStringLiteral("/removable")) == QLatin1String("1")) {
        return false;
    }
    // Devices the kernel makes up itself live below /sys/devices/virtual.
    const QString target = QFileInfo(root.filePath(folder)).symLinkTarget();
    // A name that is not a symlink gives an empty target and is kept.
    return !target.contains(QLatin1String("/devices/virtual/"));
}

QString diskKind(const QDir& root, const QString& name)
{
    const QString folder = QStringLiteral("sys/block/") + name;
    // Checked in this order: NVMe by name or PCIe transport, then virtio "vd" disks, then the
    // rotational flag, where 0 means solid state, 1 spinning, and anything else leaves the kind
    // unsaid.
    if (name.startsWith(QLatin1String("nvme")) ||
        readText(root, folder + QStringLiteral("/device/transport")) == QLatin1String("pcie")) {
        return QStringLiteral("NVMe 固态硬盘");
    }
    if (name.startsWith(QLatin1String("vd"))) {
        return {}; // a virtual machine's disk: what lies behind it is not this machine's to say
    }
    const QString rotational = readText(root, folder + QStringLiteral("/queue/rotational"));
    if (rotational == QLatin1String("0")) {
        return QStringLiteral("固态硬盘");
    }
    return rotational == QLatin1String("1") ? QStringLiteral("机械硬盘") : QString();
}

// --- Resolutions and their shop words.

QString resolutionWords(int width, int height)
{
    struct Named {
        int width, height;
        const char16_t* words;
    };
    // Only exact matches count, and two sizes each share "2.8K" and "4K". Any other size is
    // spelled out, so 1366 × 768 gives "1366×768".
    static constexpr std::array kNames{
        Named{1920, 1080, u"1080P"}, Named{1920, 1200, u"1920×1200"}, Named{2560, 1440, u"2K"},
        Named{2560, 1600, u"2.5K"},  Named{2880, 1800, u"2.8K"},      Named{2880, 1620, u"2.8K"},
        Named{3000, 2000, u"3K"},    Named{3200, 2000, u"3.2K"},      Named{3840, 2160, u"4K"},
        Named{3840, 2400, u"4K"},    Named{5120, 2880, u"5K"},        Named{1280, 720, u"720P"},
    };
    for (const Named& named : kNames) {
        if (named.width == width && named.height == height) {
            return QString::fromUtf16(named.words);
        }
    }
    return QStringLiteral("%1×%2").arg(width).arg(height);
}

} // namespace

// --- Pure parts.

QString coreCountInChinese(int cores)
{
    if (cores <= 0) {
        return {};
    }
    if (cores == 2) {
        return QStringLiteral("双核");
    }
    static constexpr char16_t kDigits[] = u"零一二三四五六七八九";
    QString number;
    const int tens = cores / 10;
    const int ones = cores % 10;
    if (cores >= 100) {
        number = QString::number(cores);
    } else {
        if (tens > 1) {
            number += QChar(kDigits[tens]);
        }
        if (tens > 0) {
            number += QStringLiteral("十");
        }
        if (ones > 0 || tens == 0) {
            number += QChar(kDigits[ones]);
        }
    }
    return number + QStringLiteral("核");
}

QString shopCpuName(const QString& modelName, int physicalCores)
{
    // Example: "<vendor>(R) <line>(TM) <model> CPU @ 2.90GHz" loses (R), (TM) and the clock, and
    // for the two vendors tested below also the word CPU. Ordinals such as "12th Gen", "8-Core"
    // and "Processor" go the same way.
    QString name = modelName.simplified();
    // The trademark noise and what the core count says better.
    static const QRegularExpression noise(
        QStringLiteral("\\((R|TM|tm|r)\\)|\\b\\d+(st|nd|rd|th) Gen\\b|@\\s*[\\d.]+\\s*GHz|\\bProcessor\\b|"
                       "\\b\\d+-Core\\b|\\bw/\\s*Radeon.*$|\\bwith Radeon.*$"),
        QRegularExpression::CaseInsensitiveOption);
    name.remove(noise);
    name = name.simplified();
    // "CPU" says nothing in an Intel or AMD name; in another it may be the name itself.
    if (name.startsWith(QLatin1String("Intel ")) || name.startsWith(QLatin1String("AMD "))) {
        static const QRegularExpression cpuWord(QStringLiteral("\\bCPU\\b"));
        name = name.remove(cpuWord).simplified();
    }
    // The longer prefixes come before the bare vendor word, and the first match wins, so a line
    // name is never read as the vendor alone. A prefix must be the whole name or be followed by a
    // space, and only that prefix is replaced by its Chinese words.
    static const std::array<std::pair<const char*, const char16_t*>, 8> kWords{{
        {"Intel Core", u"英特尔 酷睿"},
        {"Intel Xeon", u"英特尔 至强"},
        {"Intel Celeron", u"英特尔 赛扬"},
        {"Intel Pentium", u"英特尔 奔腾"},
        {"Intel Atom", u"英特尔 凌动"},
        {"Intel", u"英特尔"},
        {"AMD Ryzen", u"AMD 锐龙"},
        {"AMD Athlon", u"AMD 速龙"},
    }};
    for (const auto& [english, chinese] : kWords) {
        const QString word = QString::fromLatin1(english);
        if (name.startsWith(word + QLatin1Char(' ')) || name == word) {
            name = QString::fromUtf16(chinese) + name.mid(word.size());
            break;
        }
    }
    const QString cores = coreCountInChinese(physicalCores);
    return cores.isEmpty() ? name : name + QLatin1Char(' ') + cores;
}

int soldMemoryGigabytes(qint64 usableKibibytes)
{
    // Firmware and graphics keep some memory back, so the usable amount is a little below the size
    // sold; the sizes memory is sold in, smallest first.
    static constexpr std::array kSizes{1,  2,  3,  4,  6,  8,  12,  16,  20, 24,
                                       32, 36, 40, 48, 64, 96, 128, 192, 256};
    // Example: MemTotal 16,303,000 KiB is about 15.55 GiB and gives 16. Past 256 the size rounds
    // up to a multiple of 64, so 300 GiB gives 320.
    const double gibibytes = static_cast<double>(usableKibibytes) / (1024.0 * 1024.0);
    for (const int size : kSizes) {
        if (gibibytes <= size) {
            return size;
        }
    }
    return static_cast<int>(std::ceil(gibibytes / 64.0) * 64);
}

QString diskSizeText(qint64 bytes)
{
    // Vendors count in powers of ten, and round their sizes; the kernel's count falls a little short.
    const double gigabytes = static_cast<double>(bytes) / 1e9;
    static constexpr std::array kSizes{32,   64,   120,  128,  240,  250,  256,   480,   500,   512,  960,
                                       1000, 2000, 3000, 4000, 6000, 8000, 10000, 12000, 16000, 20000};
    // Snaps to the first listed size whose band, 90% to 101% of it, holds the count.
    // 512,110,190,592 bytes is 512.11 GB, outside the bands of 480 and 500 but inside 512's, so it
    // reads "512GB". 1000.2 GB reads "1TB". With no band the rounded count stays: 1500.3 GB reads
    // "1500GB", since only whole thousands turn into TB.
    int size = static_cast<int>(std::lround(gigabytes));
    for (const int sold : kSizes) {
        if (gigabytes <= sold * 1.01 && gigabytes >= sold * 0.9) {
            size = sold;
            break;
        }
    }
    if (size >= 1000 && size % 1000 == 0) {
        return QStringLiteral("%1TB").arg(size / 1000);
    }
    return QStringLiteral("%1GB").arg(size);
}

std::optional<MemoryModules> parseSmbiosMemory(const QByteArray& table)
{
    MemoryModules modules;
    const auto* const bytes = reinterpret_cast<const uchar*>(table.constData());
    const qsizetype size = table.size();
    qsizetype offset = 0;
    bool anyDevice = false;
    // Walks the SMBIOS structures one by one: each has a formatted part whose second byte is its
    // length, then a string set. Only type 17, the memory device, is read.
    while (offset + 4 <= size) {
        const uchar type = bytes[offset];
        const uchar length = bytes[offset + 1];
        if (length < 4 || offset + length > size) {
            break; // a structure that runs past the table: the rest cannot be trusted
        }
        if (type == 17 && length >= 0x17) { // through the speed field of SMBIOS 2.3
            const uchar* const device = bytes + offset;
            // The size at 0x0C is in MB. 0x7FFF points to the 32-bit extended size at 0x1C, and
            // bit 15 marks a size given in KiB. Example: 0x2000 is an 8192 MB module.
            quint32 megabytes = qFromLittleEndian<quint16>(device + 0x0C);
            if (megabytes == 0x7FFF && length >= 0x20) {
                megabytes = qFromLittleEndian<quint32>(device + 0x1C) & 0x7FFFFFFF;
            } else if (megabytes & 0x8000) {
                megabytes = (megabytes & 0x7FFF) / 1024; // given in KiB
            }
            // 0 marks an empty slot and 0xFFFF an unknown size; both are skipped and leave type
            // and speed untouched.
            if (megabytes != 0 && megabytes != 0xFFFF) {
                anyDevice = true;
                modules.totalMegabytes += megabytes;
                static const QHash<uchar, QString> kTypes{
                    {0x12, QStringLiteral("DDR")},    {0x13, QStringLiteral("DDR2")},
                    {0x18, QStringLiteral("DDR3")},   {0x1A, QStringLiteral("DDR4")},
                    {0x1B, QStringLiteral("LPDDR")},  {0x1C, QStringLiteral("LPDDR2")},
                    {0x1D, QStringLiteral("LPDDR3")}, {0x1E, QStringLiteral("LPDDR4")},
                    {0x22, QStringLiteral("DDR5")},   {0x23, QStringLiteral("LPDDR5")},
                };
                // The type comes from the first populated module whose byte at 0x12 is in the
                // table; an unlisted code leaves it empty for a later module to fill.
                if (modules.type.isEmpty()) {
                    modules.type = kTypes.value(device[0x12]);
                }
                // The configured speed at 0x20 is preferred and the rated speed at 0x15 used
                // otherwise, with 0 or 0xFFFF meaning unknown; the fastest module sets the result.
                const int speed = length >= 0x22 ? qFromLittleEndian<quint16>(device + 0x20) : 0;
                const int rated = qFromLittleEndian<quint16>(device + 0x15);
                const int best = speed > 0 && speed != 0xFFFF ? speed : (rated != 0xFFFF ? rated : 0);
                modules.speed = std::max(modules.speed, best);
            }
        }
        if (type == 127) {
            break; // end of table
        }
        // The strings follow the formatted part and end with two zero bytes.
        qsizetype next = offset + length;
        // The scan for the double zero starts at the end of the formatted part; a structure with
        // no strings still ends in two zeros.
        while (next + 1 < size && !(bytes[next] == 0 && bytes[next + 1] == 0)) {
            ++next;
        }
        // With no terminator before the end of the data the walk stops, keeping the modules read
        // so far.
        if (next + 1 >= size) {
            break;
        }
        offset = next + 2;
    }
    // An empty or unreadable table, or one with no populated device, yields nullopt.
    if (!anyDevice) {
        return std::nullopt;
    }
    return modules;
}

std::optional<Monitor> parseEdid(const QByteArray& edid)
{
    // Needs a 128-byte base block that starts with the fixed eight-byte header and whose bytes sum
    // to 0 modulo 256.
    if (edid.size() < 128) {
        return std::nullopt;
    }
    const auto* const bytes = reinterpret_cast<const uchar*>(edid.constData());
    static constexpr uchar kHeader[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    uchar sum = 0;
    for (int i = 0; i < 128; ++i) {
        sum = uchar(sum + bytes[i]);
    }
    if (std::memcmp(bytes, kHeader, sizeof kHeader) != 0 || sum != 0) {
        return std::nullopt;
    }
    Monitor monitor;
    // Bytes 21 and 22 give the image size in centimetres; a preferred timing with its own
    // millimetre size replaces them.
    double widthMm = bytes[21] * 10.0;
    double heightMm = bytes[22] * 10.0;
    // Detailed timings: each block of 128 bytes the blob holds, the base block's four and those of
    // CTA extensions.
    const auto readTiming = [&](const uchar* timing, bool preferred) {
        // The pixel clock is stored in units of 10 kHz, and zero marks a display descriptor rather
        // than a timing. Example: 14850 units with totals 1920 + 280 and 1080 + 45 give
        // 148,500,000 / (2200 × 1125) = 60 Hz.
        const int clock = qFromLittleEndian<quint16>(timing) * 10000; // Hz
        if (clock == 0) {
            return false;
        }
        // Each size has twelve bits: the low eight in its own byte and the high four in a nibble
        // of byte 4 or 7.
        const int hActive = timing[2] | ((timing[4] & 0xF0) << 4);
        const int hBlank = timing[3] | ((timing[4] & 0x0F) << 8);
        const int vActive = timing[5] | ((timing[7] & 0xF0) << 4);
        const int vBlank = timing[6] | ((timing[7] & 0x0F) << 8);
        if (hActive + hBlank == 0 || vActive + vBlank == 0) {
            return false;
        }
        const double refresh = double(clock) / (double(hActive + hBlank) * (vActive + vBlank));
        // Refresh is the highest rate that any timing or range limit gives; the size comes only
        // from the preferred timing.
        monitor.refreshHz = std::max(monitor.refreshHz, int(std::lround(refresh)));
        if (preferred) {
            monitor.width = hActive;
            monitor.height = vActive;
            const int hMm = timing[12] | ((timing[14] & 0xF0) << 4);
            const int vMm = timing[13] | ((timing[14] & 0x0F) << 8);
            if (hMm > 0 && vMm > 0) {
                widthMm = hMm;
                heightMm = vMm;
            }
        }
        return true;
    };
    // The first valid detailed timing is taken as the preferred mode; later ones only add to the
    // refresh rate.
    bool first = true;
    // The four 18-byte descriptors sit at 54, 72, 90 and 108.
    for (int descriptor = 54; descriptor < 126; descriptor += 18) {
        const uchar* const block = bytes + descriptor;
        if (readTiming(block, first)) {
            first = false;
        } else if (block[3] == 0xFD) { // range limits: the highest vertical rate
            const int offsets = block[4];
            // Bit 1 of byte 4 adds 255 to the stored maximum vertical rate, so offsets 0x02 with
            // 105 give 360 Hz.
            const int highest = block[6] + ((offsets & 0x02) ? 255 : 0);
            monitor.refreshHz = std::max(monitor.refreshHz, highest);
        }
    }
    // Extensions are capped by how many whole blocks the blob holds, whatever byte 126 claims.
    const int extensions = std::min<int>(bytes[126], int(edid.size() / 128) - 1);
    for (int extension = 1; extension <= extensions; ++extension) {
        const uchar* const block = bytes + 128 * extension;
        // Byte 2 of a CTA block is the offset of its detailed timings; values below 4 or above 127
        // are skipped, and descriptors stop before the checksum byte 127.
        if (block[0] != 0x02 || block[2] < 4 || block[2] > 127) {
            continue; // not a CTA extension
        }
        for (int descriptor = block[2]; descriptor + 18 <= 127; descriptor += 18) {
            readTiming(block + descriptor, false);
        }
    }
    // Without a valid preferred timing there is no resolution, and so no monitor.
    if (monitor.width == 0) {
        return std::nullopt;
    }
    if (widthMm > 0 && heightMm > 0) {
        // Rounded to a tenth of an inch: 527 × 296 mm gives about 604.4 mm, or 23.797 inches,
        // which reads 23.8.
        monitor.diagonalInches = std::round(std::hypot(widthMm, heightMm) / 25.4 * 10.0) / 10.0;
    }
    return monitor;
}

QString monitorText(const Monitor& monitor)
{
    QStringList words;
    if (monitor.diagonalInches > 0) {
        // ".0" is removed so a whole size reads "24英寸"; a full line may read "23.8英寸 1080P 60Hz".
        words << QString::number(monitor.diagonalInches, 'f', 1).remove(QStringLiteral(".0")) +
                     QStringLiteral("英寸");
    }
    words << resolutionWords(monitor.width, monitor.height);
    if (monitor.refreshHz > 0) {
        words << QStringLiteral("%1Hz").arg(monitor.refreshHz);
    }
    return words.join(QLatin1Char(' '));
}

// --- Readers.

HardwareField readCpu(const QDir& root)
{
    const QByteArray cpuinfo = readFile(root, QStringLiteral("proc/cpuinfo"));
    QString model;
    QSet<QString> cores;
    QString physical;
    for (const QByteArray& line : cpuinfo.split('\n')) {
        // Lines are "key : value" with the key padded by tabs, hence the trimmed key.
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            continue;
        }
        const QByteArray key = line.left(colon).trimmed();
        const QString value = QString::fromUtf8(line.mid(colon + 1)).trimmed();
        // Only the first model name is kept, as each processor's block repeats it.
        if (key == "model name" && model.isEmpty()) {
            model = value;
        } else if (key == "physical id") {
            physical = value;
        } else if (key == "core id") {
            cores << physical + QLatin1Char(':') + value;
        }
    }
    if (model.isEmpty()) {
        return missing(QStringLiteral("处理器：读不到处理器的型号"));
    }
    // The kernel's topology, where it has it; else the core ids that cpuinfo lists.
    QSet<QString> topology;
    const QDir cpus(root.filePath(QStringLiteral("sys/devices/system/cpu")));
    // The pattern needs a digit after "cpu", so cpufreq, cpuidle and similar folders are skipped.
    for (const QString& cpu : cpus.entryList({QStringLiteral("cpu[0-9]*")}, QDir::Dirs | QDir::System)) {
        const QString folder = QStringLiteral("sys/devices/system/cpu/%1/topology/").arg(cpu);
        const QString package = readText(root, folder + QStringLiteral("physical_package_id"));
        const QString core = readText(root, folder + QStringLiteral("core_id"));
        if (!core.isEmpty()) {
            topology << package + QLatin1Char(':') + core;
        }
    }
    // With neither source the count is 0, and the name goes out without cores.
    const int count = static_cast<int>(!topology.isEmpty() ? topology.size() : cores.size());
    return found(shopCpuName(model, count));
}

HardwareField readMemory(const QDir& root)
{
    qint64 usable = 0;
    for (const QByteArray& line : readFile(root, QStringLiteral("proc/meminfo")).split('\n')) {
        if (line.startsWith("MemTotal:")) {
            // "MemTotal:  16303000 kB" gives 16303000, in KiB.
            usable = line.mid(9).trimmed().split(' ').front().toLongLong();
        }
    }
    const std::optional<MemoryModules> modules =
        parseSmbiosMemory(readFile(root, QStringLiteral("sys/firmware/dmi/tables/DMI")));
    if (usable <= 0 && !modules) {
        return missing(QStringLiteral("内存：读不到内存的大小"));
    }
    // The modules' own total where the firmware lists them, else what the kernel can use, rounded up.
    const qint64 gigabytes = modules ? (modules->totalMegabytes + 512) / 1024 : soldMemoryGigabytes(usable);
    QString text = QStringLiteral("%1GB").arg(gigabytes);
    if (modules && !modules->type.isEmpty()) {
        text += QLatin1Char(' ') + modules->type;
    }
    if (modules && modules->speed > 0) {
        text += QStringLiteral(" %1MHz").arg(modules->speed);
    }
    return found(text);
}

HardwareField readDisks(const QDir& root)
{
    QStringList disks;
    const QDir block(root.filePath(QStringLiteral("sys/block")));
    for (const QString& name :
         block.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        // Whole devices only, in name order; virtual, removable and kernel-made devices are
        // dropped first.
        if (!isInternalDisk(root, name)) {
            continue;
        }
        // The size file counts 512-byte sectors whatever the disk's own sector size, hence the
        // fixed multiplier below.
        const qint64 sectors = readText(root, QStringLiteral("sys/block/%1/size").arg(name)).toLongLong();
        if (sectors <= 0) {
            continue;
        }
        const QString kind = diskKind(root, name);
        const QString size = diskSizeText(sectors * 512);
        // Disks are joined with " + ", as in "512GB NVMe 固态硬盘 + 2TB 机械硬盘".
        disks << (kind.isEmpty() ? size : size + QLatin1Char(' ') + kind);
    }
    if (disks.isEmpty()) {
        return missing(QStringLiteral("硬盘：读不到内置硬盘"));
    }
    return found(disks.join(QStringLiteral(" + ")));
}

HardwareField readGraphics(const QDir& root)
{
    const PciNames names(root);
    QStringList cards;
    // Class 0x03 holds display controllers; devices the ID list does not name are skipped.
    for (const PciDevice& device : pciDevices(root, 0x03, 8)) {
        const QString listed = names.device(device.vendor, device.device);
        if (listed.isEmpty()) {
            continue;
        }
        QString name = marketingName(listed);
        // Built into the processor or a card of its own, by what each vendor makes: NVIDIA only
        // cards; Intel cards only as Arc; AMD's cards carry a Radeon RX or Pro name, its
        // processors' graphics only a code name. Of other vendors nothing is said.
        std::optional<bool> discrete;
        if (device.vendor == kNvidia) {
            discrete = true;
        } else if (device.vendor == kIntel) {
            discrete = name.contains(QLatin1String("Arc"));
        } else if (device.vendor == kAmd) {
            static const QRegularExpression card(
                QStringLiteral("\\bRX\\b|Radeon Pro|FirePro|Instinct|Radeon VII"));
            discrete = card.match(name).hasMatch();
            if (!*discrete) {
                name = QStringLiteral("Radeon"); // the name its processors' graphics are sold under
            }
        }
        QString text = vendorInChinese(device.vendor, names.vendor(device.vendor)) + QLatin1Char(' ') + name;
        // Only some drivers provide this file; where it is absent the text converts to 0 and no
        // size is added. 8,573,157,376 bytes rounds to 8 GiB and adds " 8GB".
        const qint64 vram =
            readText(root, device.sysfs + QStringLiteral("/mem_info_vram_total")).toLongLong();
        if (discrete.value_or(false) && vram >= (qint64(1) << 30)) {
            text += QStringLiteral(" %1GB").arg(std::llround(double(vram) / double(qint64(1) << 30)));
        }
        if (discrete) {
            // Vendors other than the three constants get neither the built-in nor the card word.
            text += *discrete ? QStringLiteral(" 独立显卡") : QStringLiteral(" 集成显卡");
        }
        cards << text;
    }
    if (cards.isEmpty()) {
        return missing(QStringLiteral("显卡：读不到显卡的型号"));
    }
    return found(cards.join(QStringLiteral(" + ")));
}

HardwareField readDisplays(const QDir& root)
{
    const QDir drm(root.filePath(QStringLiteral("sys/class/drm")));
    QStringList builtIn;
    QStringList external;
    for (const QString& connector :
         drm.entryList({QStringLiteral("card*-*")}, QDir::AllEntries | QDir::System, QDir::Name)) {
        const QString folder = QStringLiteral("sys/class/drm/") + connector;
        if (readText(root, folder + QStringLiteral("/status")) != QLatin1String("connected")) {
            continue;
        }
        const std::optional<Monitor> monitor = parseEdid(readFile(root, folder + QStringLiteral("/edid")));
        if (!monitor) {
            continue;
        }
        // Panels on eDP, LVDS or DSI count as the built-in screen and are listed before external
        // monitors.
        const bool panel = connector.contains(QLatin1String("eDP")) ||
                           connector.contains(QLatin1String("LVDS")) ||
                           connector.contains(QLatin1String("DSI"));
        (panel ? builtIn : external) << monitorText(*monitor);
    }
    const QStringList all = builtIn + external;
    if (all.isEmpty()) {
        return missing(QStringLiteral("显示器：读不到屏幕信息"));
    }
    return found(all.join(QStringLiteral(" + ")));
}

HardwareField readOperatingSystem(const QDir& root)
{
    // The first file holding a non-empty PRETTY_NAME wins, and etc/os-release is tried first.
    for (const char* path : {"etc/os-release", "usr/lib/os-release"}) {
        for (const QByteArray& line : readFile(root, QString::fromLatin1(path)).split('\n')) {
            if (line.startsWith("PRETTY_NAME=")) {
                QString value = QString::fromUtf8(line.mid(12)).trimmed();
                // One pair of matching quotes is stripped; escapes inside are left as they are.
                if (value.size() >= 2 &&
                    (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
                    value.back() == value.front()) {
                    value = value.mid(1, value.size() - 2);
                }
                if (!value.isEmpty()) {
                    return found(value);
                }
            }
        }
    }
    return missing(QStringLiteral("操作系统：读不到系统名称"));
}

HardwareField readNetworkCards(const QDir& root)
{
    const PciNames names(root);
    QStringList cards;
    // Class 0x02 holds network controllers. Unlike graphics, a device with no name in the list
    // still counts, as a plain wired or wireless card.
    for (const PciDevice& device : pciDevices(root, 0x02, 8)) {
        const QString listed = marketingName(names.device(device.vendor, device.device));
        // The subclass is the middle byte of the 24-bit class code.
        const uint subclass = (device.classCode >> 8) & 0xFF;
        if (subclass == 0x00) { // Ethernet
            static const QRegularExpression multiGigabit(
                QStringLiteral("(\\d+(\\.\\d+)?)\\s*G(bE|bps|igabit)?\\b"),
                QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch speed = multiGigabit.match(listed);
            // A speed other than 1 is named as it stands, so "2.5GbE" gives "2.5G 有线网卡"; "Gigabit"
            // or a plain 1G gives 千兆有线网卡.
            if (speed.hasMatch() && speed.captured(1) != QLatin1String("1")) {
                cards << speed.captured(1) + QStringLiteral("G 有线网卡");
            } else if (listed.contains(QLatin1String("Gigabit"), Qt::CaseInsensitive) || speed.hasMatch()) {
                cards << QStringLiteral("千兆有线网卡");
            } else {
                cards << QStringLiteral("有线网卡");
            }
        } else if (subclass == 0x80 || subclass == 0x0D) { // other network: the wireless cards
            // An explicit Wi-Fi number wins, upper-cased so "6e" reads "6E". Otherwise BE or AX
            // followed by a digit, or the AC mark, gives the generation.
            static const QRegularExpression standard(QStringLiteral("Wi-?Fi\\s*(\\d[E]?)"),
                                                     QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch match = standard.match(listed);
            QString wifi;
            if (match.hasMatch()) {
                wifi = QStringLiteral("Wi-Fi ") + match.captured(1).toUpper();
            } else if (listed.contains(QRegularExpression(QStringLiteral("\\bBE\\d")))) {
                wifi = QStringLiteral("Wi-Fi 7");
            } else if (listed.contains(QRegularExpression(QStringLiteral("\\bAX\\d")))) {
                wifi = QStringLiteral("Wi-Fi 6");
            } else if (listed.contains(QRegularExpression(QStringLiteral("\\bAC\\b|802\\.11ac")))) {
                wifi = QStringLiteral("Wi-Fi 5");
            }
            cards << (wifi.isEmpty() ? QStringLiteral("无线网卡") : wifi + QStringLiteral(" 无线网卡"));
        }
    }
    if (cards.isEmpty()) {
        return missing(QStringLiteral("网卡：读不到网卡"));
    }
    // Identical entries, such as two ports of one kind, are listed once, in first-seen order.
    cards.removeDuplicates();
    return found(cards.join(QStringLiteral(" + ")));
}

QList<HardwareReading> readThisMachine(const QDir& root)
{
    // Always seven readings, in this order. Each reader runs on its own, so the graphics and
    // network readers each load the PCI ID list again.
    return {
        {HardwareKind::Cpu, readCpu(root)},
        {HardwareKind::Memory, readMemory(root)},
        {HardwareKind::Disk, readDisks(root)},
        {HardwareKind::Graphics, readGraphics(root)},
        {HardwareKind::Display, readDisplays(root)},
        {HardwareKind::OperatingSystem, readOperatingSystem(root)},
        {HardwareKind::NetworkCard, readNetworkCards(root)},
    };
}

} // namespace platform
