#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// One field of the form read from this machine: its value as a shop's price card writes it, or
// why it could not be read. Never a guess.
struct HardwareField {
    QString value;
    QString problem; // one line, e.g. "读不到屏幕信息"; empty when value holds the reading

    bool isRead() const { return problem.isEmpty(); }
};

// Each reader looks below root ("/" on a real machine, a fixture tree in the tests) at the
// kernel's own files: /proc, /sys, /etc/os-release and the system's PCI ID list.
HardwareField readCpu(const QDir& root);
HardwareField readMemory(const QDir& root);
HardwareField readDisks(const QDir& root);
HardwareField readGraphics(const QDir& root);
HardwareField readDisplays(const QDir& root);
HardwareField readOperatingSystem(const QDir& root);
HardwareField readNetworkCards(const QDir& root);

// The parts of the readings that work on bytes and text alone.

// "13th Gen Intel(R) Core(TM) i7-13700H" with 14 cores: "英特尔 酷睿 i7-13700H 十四核".
QString shopCpuName(const QString& modelName, int physicalCores);
// 14: "十四核"; 0 or less: empty.
QString coreCountInChinese(int cores);
// The size a machine with this much usable memory was sold with: 15.5 GiB gives 16 (GB).
int soldMemoryGigabytes(qint64 usableKibibytes);
// "512GB", "1TB", "2TB": a disk's size in the vendor's decimal units.
QString diskSizeText(qint64 bytes);

// What the memory devices of an SMBIOS table (type 17) say; nothing for a table that cannot be
// read or lists none.
struct MemoryModules {
    qint64 totalMegabytes = 0;
    QString type;  // "DDR5", "LPDDR4X"...; empty when not said
    int speed = 0; // MT/s, as shops write MHz; 0 when not said
};
std::optional<MemoryModules> parseSmbiosMemory(const QByteArray& table);

// What a monitor's EDID says; nothing for a blob that is too short or fails its checksum.
struct Monitor {
    double diagonalInches = 0; // 0 when the monitor gives no size
    int width = 0;             // the native (preferred) mode
    int height = 0;
    int refreshHz = 0; // the highest it offers
};
std::optional<Monitor> parseEdid(const QByteArray& edid);
// "27英寸 2K 165Hz".
QString monitorText(const Monitor& monitor);

// Every field, read in one go, in the order the form and the command line list them.
enum class HardwareKind { Cpu, Memory, Disk, Graphics, Display, OperatingSystem, NetworkCard };
struct HardwareReading {
    HardwareKind kind;
    HardwareField field;
};
QList<HardwareReading> readThisMachine(const QDir& root = QDir(QStringLiteral("/")));

} // namespace platform
