#include "core/hardware/HardwareReader.h"

#include "core/hardware/Edid.h"
#include "core/hardware/ShopWording.h"
#include "core/hardware/Smbios.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform {
namespace {

QByteArray readFile(const QDir& root, const QString& path, qint64 limit = 1 << 20)
{
    QFile file(root.filePath(path.startsWith(QLatin1Char('/')) ? path.mid(1) : path));
    return file.open(QIODevice::ReadOnly) ? file.read(limit) : QByteArray();
}

QString readText(const QDir& root, const QString& path)
{
    return QString::fromUtf8(readFile(root, path)).trimmed();
}

HardwareField found(const QString& value)
{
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
        const QByteArray vendorKey = QByteArray::number(vendorId, 16).rightJustified(4, '0');
        const QByteArray deviceKey =
            deviceId ? QByteArray::number(*deviceId, 16).rightJustified(4, '0') : QByteArray();
        QString vendorName;
        bool inVendor = false;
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
        return {vendorName, {}};
    }

    QByteArray m_text;
};

// The part of a PCI device name in brackets, where the list gives the marketing name.
QString marketingName(const QString& name)
{
    static const QRegularExpression bracket(QStringLiteral("\\[([^\\]]+)\\]\\s*$"));
    const QRegularExpressionMatch match = bracket.match(name);
    return match.hasMatch() ? match.captured(1) : name;
}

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
        return listed.section(QLatin1Char(' '), 0, 0);
    }
}

// --- Block devices.

bool isInternalDisk(const QDir& root, const QString& name)
{
    static const QStringList kVirtual{QStringLiteral("loop"), QStringLiteral("zram"), QStringLiteral("ram"),
                                      QStringLiteral("dm-"),  QStringLiteral("md"),   QStringLiteral("sr"),
                                      QStringLiteral("fd"),   QStringLiteral("nbd")};
    for (const QString& prefix : kVirtual) {
        if (name.startsWith(prefix)) {
            return false;
        }
    }
    const QString folder = QStringLiteral("sys/block/") + name;
    if (readText(root, folder + QStringLiteral("/removable")) == QLatin1String("1")) {
        return false;
    }
    // Devices the kernel makes up itself live below /sys/devices/virtual.
    const QString target = QFileInfo(root.filePath(folder)).symLinkTarget();
    return !target.contains(QLatin1String("/devices/virtual/"));
}

QString diskKind(const QDir& root, const QString& name)
{
    const QString folder = QStringLiteral("sys/block/") + name;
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

// --- Processors.

// Logical processors of one core share its ids: the cores are the distinct ids. ARM's device tree
// numbers the cores within each cluster, so the cluster belongs to the id.
int physicalCores(const QDir& root, const QSet<QString>& fromCpuinfo)
{
    QSet<QString> topology;
    const QDir cpus(root.filePath(QStringLiteral("sys/devices/system/cpu")));
    for (const QString& cpu : cpus.entryList({QStringLiteral("cpu[0-9]*")}, QDir::Dirs | QDir::System)) {
        const QString folder = QStringLiteral("sys/devices/system/cpu/%1/topology/").arg(cpu);
        const QString core = readText(root, folder + QStringLiteral("core_id"));
        if (!core.isEmpty()) {
            topology << readText(root, folder + QStringLiteral("physical_package_id")) + QLatin1Char(':') +
                            readText(root, folder + QStringLiteral("cluster_id")) + QLatin1Char(':') + core;
        }
    }
    // The kernel's topology, where it has it; else the core ids that cpuinfo lists.
    return static_cast<int>(!topology.isEmpty() ? topology.size() : fromCpuinfo.size());
}

// A device tree property: strings, each ended by a NUL. /proc/device-tree is where older systems
// look for the tree; it leads to the same place.
QStringList deviceTreeStrings(const QDir& root, const QString& property)
{
    for (const char* base : {"proc/device-tree/", "sys/firmware/devicetree/base/"}) {
        const QByteArray bytes = readFile(root, QString::fromLatin1(base) + property, 4096);
        if (bytes.isEmpty()) {
            continue;
        }
        QStringList strings;
        for (const QByteArray& part : bytes.split('\0')) {
            if (const QString text = QString::fromUtf8(part).trimmed(); !text.isEmpty()) {
                strings << text;
            }
        }
        return strings;
    }
    return {};
}

QStringList deviceTreeCpus(const QDir& root)
{
    for (const char* base : {"proc/device-tree/cpus", "sys/firmware/devicetree/base/cpus"}) {
        const QDir cpus(root.filePath(QString::fromLatin1(base)));
        const QStringList nodes = cpus.entryList({QStringLiteral("cpu@*")}, QDir::Dirs | QDir::System);
        if (!nodes.isEmpty()) {
            return nodes;
        }
    }
    return {};
}

constexpr uint kPhytium = 0x70; // its ARM implementer code

// The design of Phytium's cores by their ARM part number: 0x663 is "FTC663". Empty for a part not
// known here.
QString phytiumCore(uint part)
{
    return part >= 0x660 && part <= 0x664 ? QStringLiteral("FTC%1").arg(part, 0, 16) : QString();
}

// A Phytium machine, known by the implementer in cpuinfo ("implementer:part" of each processor) or
// by its cores in the device tree; the chip from a device tree that names it, else from the cores'
// design and count.
std::optional<QString> phytiumName(const QDir& root, const QSet<QString>& armParts, int cores)
{
    QSet<QString> designs;
    for (const QString& processor : armParts) {
        if (processor.section(QLatin1Char(':'), 0, 0).toUInt(nullptr, 16) == kPhytium) {
            designs << phytiumCore(processor.section(QLatin1Char(':'), 1).toUInt(nullptr, 16));
        }
    }
    if (designs.isEmpty()) {
        static const QRegularExpression core(QStringLiteral("^phytium,(ftc\\d+)$"),
                                             QRegularExpression::CaseInsensitiveOption);
        for (const QString& node : deviceTreeCpus(root)) {
            for (const QString& compatible :
                 deviceTreeStrings(root, QStringLiteral("cpus/%1/compatible").arg(node))) {
                if (const QRegularExpressionMatch match = core.match(compatible); match.hasMatch()) {
                    designs << match.captured(1).toUpper();
                }
            }
        }
    }
    if (designs.isEmpty()) {
        return std::nullopt;
    }
    static const QRegularExpression chipName(
        QStringLiteral("\\b(FT-\\d{4}[A+]?/\\d+|[DES]\\d{4}[A-Z]?(/\\d+)?)(?![\\w+/])"));
    for (const QString& model : deviceTreeStrings(root, QStringLiteral("model"))) {
        if (const QRegularExpressionMatch match = chipName.match(model); match.hasMatch()) {
            return shopPhytiumName(match.captured(1), cores);
        }
    }
    // Cores of more than one design, or of one not known here, name no chip.
    return shopPhytiumName(designs.size() == 1 ? phytiumChip(*designs.begin(), cores) : QString(), cores);
}

// --- Monitors.

// A screen as the window system gives it, worded as a monitor. Its size in millimetres only where
// it is believable: not what the window system works out from a default resolution (96 dots an
// inch, Qt's 100) when the monitor gives none, within what panels and monitors are sold in, and of
// the pixels' shape.
std::optional<Monitor> screenMonitor(const ScreenSize& screen)
{
    if (screen.width <= 0 || screen.height <= 0) {
        return std::nullopt;
    }
    Monitor monitor;
    monitor.width = screen.width;
    monitor.height = screen.height;
    if (screen.widthMm <= 0 || screen.heightMm <= 0) {
        return monitor;
    }
    const auto workedOut = [&](double dotsPerInch) {
        return std::abs(screen.widthMm - screen.width * 25.4 / dotsPerInch) <= 0.51 &&
               std::abs(screen.heightMm - screen.height * 25.4 / dotsPerInch) <= 0.51;
    };
    const double inches = diagonalInches(screen.widthMm, screen.heightMm);
    const double shape = (screen.widthMm / screen.heightMm) / (double(screen.width) / screen.height);
    if (!workedOut(96) && !workedOut(100) && inches >= 10 && inches <= 100 && shape > 0.9 && shape < 1.1) {
        monitor.diagonalInches = inches;
    }
    return monitor;
}

} // namespace

// --- Readers.

HardwareField readCpu(const QDir& root)
{
    const QByteArray cpuinfo = readFile(root, QStringLiteral("proc/cpuinfo"));
    QString model;
    QSet<QString> cores;
    QString physical;
    QString implementer;
    QSet<QString> armParts;
    for (const QByteArray& line : cpuinfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            continue;
        }
        // x86 writes "model name", "physical id" and "core id"; LoongArch "Model Name", "package"
        // and "core"; ARM names no model, only its maker's code and the part.
        const QByteArray key = line.left(colon).trimmed().toLower();
        const QString value = QString::fromUtf8(line.mid(colon + 1)).trimmed();
        if (key == "model name" && model.isEmpty()) {
            model = value;
        } else if (key == "physical id" || key == "package") {
            physical = value;
        } else if (key == "core id" || key == "core") {
            cores << physical + QLatin1Char(':') + value;
        } else if (key == "cpu implementer") {
            implementer = value;
        } else if (key == "cpu part") {
            armParts << implementer + QLatin1Char(':') + value;
        }
    }
    const int count = physicalCores(root, cores);
    if (!model.isEmpty()) {
        return found(shopCpuName(model, count));
    }
    if (const std::optional<QString> phytium = phytiumName(root, armParts, count)) {
        return found(*phytium);
    }
    return missing(QStringLiteral("处理器：读不到处理器的型号"));
}

HardwareField readMemory(const QDir& root)
{
    qint64 usable = 0;
    for (const QByteArray& line : readFile(root, QStringLiteral("proc/meminfo")).split('\n')) {
        if (line.startsWith("MemTotal:")) {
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
        if (!isInternalDisk(root, name)) {
            continue;
        }
        const qint64 sectors = readText(root, QStringLiteral("sys/block/%1/size").arg(name)).toLongLong();
        // In 512-byte units whatever the disk's own; a count past any disk is a damaged file.
        if (sectors <= 0 || sectors > std::numeric_limits<qint64>::max() / 512) {
            continue;
        }
        const QString kind = diskKind(root, name);
        const QString size = diskSizeText(sectors * 512);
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
        const qint64 vram =
            readText(root, device.sysfs + QStringLiteral("/mem_info_vram_total")).toLongLong();
        if (discrete.value_or(false) && vram >= (qint64(1) << 30)) {
            text += QStringLiteral(" %1GB").arg(std::llround(double(vram) / double(qint64(1) << 30)));
        }
        if (discrete) {
            text += *discrete ? QStringLiteral(" 独立显卡") : QStringLiteral(" 集成显卡");
        }
        cards << text;
    }
    if (cards.isEmpty()) {
        return missing(QStringLiteral("显卡：读不到显卡的型号"));
    }
    return found(cards.join(QStringLiteral(" + ")));
}

HardwareField readDisplays(const QDir& root, const QList<ScreenSize>& screens)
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
        const bool panel = connector.contains(QLatin1String("eDP")) ||
                           connector.contains(QLatin1String("LVDS")) ||
                           connector.contains(QLatin1String("DSI"));
        (panel ? builtIn : external) << monitorText(*monitor);
    }
    QStringList all = builtIn + external;
    if (all.isEmpty()) {
        for (const ScreenSize& screen : screens) {
            if (const std::optional<Monitor> monitor = screenMonitor(screen)) {
                all << monitorText(*monitor);
            }
        }
    }
    if (all.isEmpty()) {
        return missing(QStringLiteral("显示器：读不到屏幕信息"));
    }
    return found(all.join(QStringLiteral(" + ")));
}

HardwareField readOperatingSystem(const QDir& root)
{
    for (const char* path : {"etc/os-release", "usr/lib/os-release"}) {
        for (const QByteArray& line : readFile(root, QString::fromLatin1(path)).split('\n')) {
            if (line.startsWith("PRETTY_NAME=")) {
                QString value = QString::fromUtf8(line.mid(12)).trimmed();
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
    for (const PciDevice& device : pciDevices(root, 0x02, 8)) {
        const QString listed = marketingName(names.device(device.vendor, device.device));
        const uint subclass = (device.classCode >> 8) & 0xFF;
        if (subclass == 0x00) { // Ethernet
            static const QRegularExpression multiGigabit(
                QStringLiteral("(\\d+(\\.\\d+)?)\\s*G(bE|bps|igabit)?\\b"),
                QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch speed = multiGigabit.match(listed);
            if (speed.hasMatch() && speed.captured(1) != QLatin1String("1")) {
                cards << speed.captured(1) + QStringLiteral("G 有线网卡");
            } else if (listed.contains(QLatin1String("Gigabit"), Qt::CaseInsensitive) || speed.hasMatch()) {
                cards << QStringLiteral("千兆有线网卡");
            } else {
                cards << QStringLiteral("有线网卡");
            }
        } else if (subclass == 0x80 || subclass == 0x0D) { // other network: the wireless cards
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
    cards.removeDuplicates();
    return found(cards.join(QStringLiteral(" + ")));
}

bool hasSystemBattery(const QDir& root)
{
    // Each supply is a link to its device; a wireless mouse's or keyboard's battery says it powers
    // only that device.
    const QString folder = QStringLiteral("sys/class/power_supply/");
    const QDir supplies(root.filePath(folder));
    const QStringList names =
        supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    return std::any_of(names.begin(), names.end(), [&](const QString& name) {
        return readText(root, folder + name + QStringLiteral("/type")) == QLatin1String("Battery") &&
               readText(root, folder + name + QStringLiteral("/scope")) != QLatin1String("Device");
    });
}

QList<HardwareReading> readThisMachine(const QDir& root, const QList<ScreenSize>& screens)
{
    return {
        {HardwareKind::Cpu, readCpu(root)},
        {HardwareKind::Memory, readMemory(root)},
        {HardwareKind::Disk, readDisks(root)},
        {HardwareKind::Graphics, readGraphics(root)},
        {HardwareKind::Display, readDisplays(root, screens)},
        {HardwareKind::OperatingSystem, readOperatingSystem(root)},
        {HardwareKind::NetworkCard, readNetworkCards(root)},
    };
}

} // namespace platform
