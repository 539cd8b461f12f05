// Reading this machine the way a shop writes it: fixture trees of several kinds of machine in the
// kernel's formats (tests/fixtures/hardware, made by make_fixtures.py there), monitors' EDIDs,
// screens the window system knows, damaged files, this machine itself, and the command line.
#include "TestSupport.h"
#include "core/hardware/Edid.h"
#include "core/hardware/HardwareReader.h"
#include "core/hardware/ShopWording.h"
#include "core/hardware/Smbios.h"
#include "core/page/FormLabels.h"
#include "core/page/HardwareFill.h"

#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

// Qt Test carries column values as QVariant, so these two types must be registered before
// QTest::addColumn and QFETCH can use them as cells.
Q_DECLARE_METATYPE(platform::HardwareKind)
Q_DECLARE_METATYPE(platform::ScreenSize)

namespace {

// QT_TESTCASE_SOURCEDIR is fixed at build time and pasted into the literal, so the fixtures are
// read from the source tree wherever the test runs. The trailing slash lets callers append a
// relative path directly.
const QString kFixtures = QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/hardware/");

// A missing or unreadable fixture comes back as an empty array rather than an error. The callers
// then fail on their own checks, such as the 128-byte size check or the QVERIFY on the parsed
// monitor.
QByteArray fixtureBytes(const QString& path)
{
    QFile file(kFixtures + path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads every field under root and keeps the first reading of the asked kind. If no reading has
// that kind, a default HardwareField is returned, whose value and problem are presumably empty.
HardwareField readingOf(const QDir& root, HardwareKind kind)
{
    for (const HardwareReading& reading : readThisMachine(root)) {
        if (reading.kind == kind) {
            return reading.field;
        }
    }
    return {};
}

// Creates the parent folders first, so deep paths under a temporary root such as
// sys/devices/system/cpu/cpu3/topology/core_id can be written in one call. Empty bytes still
// create an empty file and return true, because a zero-byte write equals a zero size. The "known
// by the device tree alone" row relies on this to get an empty cpuinfo.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// /proc/cpuinfo as arm64 writes it: no model name, the maker's code and each processor's part.
QByteArray armCpuinfo(int implementer, const QList<int>& parts)
{
    // One block per entry in parts, numbered from 0. The implementer and part are written in
    // lowercase hex without padding, so implementer 0x70 and part 0x663 appear as "0x70" and
    // "0x663".
    QByteArray text;
    for (qsizetype n = 0; n < parts.size(); ++n) {
        text += "processor\t: " + QByteArray::number(n) + "\nBogoMIPS\t: 100.00\nCPU implementer\t: 0x" +
                QByteArray::number(implementer, 16) + "\nCPU architecture: 8\nCPU part\t: 0x" +
                QByteArray::number(parts.at(n), 16) + "\nCPU revision\t: 3\n\n";
    }
    return text;
}

// A device tree property: each string ended by a NUL.
QByteArray nulEnded(const QByteArrayList& strings)
{
    // The list {"phytium,ftc663", "arm,armv8"} becomes "phytium,ftc663\0arm,armv8\0". The final
    // string is NUL-ended too.
    QByteArray property;
    for (const QByteArray& string : strings) {
        property += string + '\0';
    }
    return property;
}

} // namespace

// Fixture-driven tests for the hardware reader, the EDID and SMBIOS parsers, the shop wording, the
// page-fill planner and the program's command line.
class TestHardware : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each slot once for every row that its _data twin adds. Only thisMachine and
    // commandLineNeedsNoDisplay run without rows.
    void machines_data();
    void machines();
    void monitors_data();
    void monitors();
    void cpuNames_data();
    void cpuNames();
    void phytiumMachines_data();
    void phytiumMachines();
    void screensWithoutEdid_data();
    void screensWithoutEdid();
    void sizesAsSold_data();
    void sizesAsSold();
    void damagedFilesAreSaidNotGuessed_data();
    void damagedFilesAreSaidNotGuessed();
    void notebooksByTheirBattery_data();
    void notebooksByTheirBattery();
    void thisMachine();
    void commandLineNeedsNoDisplay();
    void fillingAPage_data();
    void fillingAPage();
};

// Every row expects either a value with an empty problem or an empty value with a problem. The
// test checks both fields, so a reading that sets both fails.
void TestHardware::machines_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<HardwareKind>("kind");
    // Lets a reading that fills both value and problem fail the comparison.
    QTest::addColumn<QString>("value");   // as a price card writes it
    // The problem text starts with the field's own word and a full-width colon, for example 内存：.
    QTest::addColumn<QString>("problem"); // when nothing may be said
    using K = HardwareKind;
    const QString laptop = QStringLiteral("intel-laptop");
    QTest::newRow("laptop cpu") << laptop << K::Cpu << QStringLiteral("英特尔 酷睿 i7-13700H 十四核")
                                << QString();
    QTest::newRow("laptop memory") << laptop << K::Memory << QStringLiteral("16GB DDR5 5200MHz") << QString();
    // The row name says what the intel-laptop fixture holds besides its real disk. Only the 512GB
    // NVMe drive may appear in the value.
    QTest::newRow("laptop disk, no stick, loop or zram")
        << laptop << K::Disk << QStringLiteral("512GB NVMe 固态硬盘") << QString();
    QTest::newRow("laptop graphics") << laptop << K::Graphics
                                     << QStringLiteral("英特尔 Iris Xe Graphics 集成显卡") << QString();
    QTest::newRow("laptop panel") << laptop << K::Display << QStringLiteral("14英寸 2.8K 120Hz") << QString();
    QTest::newRow("laptop system") << laptop << K::OperatingSystem << QStringLiteral("Ubuntu 22.04.4 LTS")
                                   << QString();
    QTest::newRow("laptop wireless") << laptop << K::NetworkCard << QStringLiteral("Wi-Fi 6 无线网卡")
                                     << QString();

    const QString desktop = QStringLiteral("amd-desktop");
    // The expected eight cores in this row come from the fixture's topology files.
    QTest::newRow("desktop cpu, from the topology")
        << desktop << K::Cpu << QStringLiteral("AMD 锐龙 7 7700X 八核") << QString();
    // The fixture leaves an empty slot between two modules. The 32GB total must still come out
    // with a single type and speed.
    QTest::newRow("desktop memory, an empty slot between")
        << desktop << K::Memory << QStringLiteral("32GB DDR5 6000MHz") << QString();
    // Several disks are joined with " + ", larger kinds listed as the reader finds them, each with
    // its sold size and kind.
    QTest::newRow("desktop disks") << desktop << K::Disk << QStringLiteral("1TB NVMe 固态硬盘 + 2TB 机械硬盘")
                                   << QString();
    QTest::newRow("desktop card, and the processor's graphics")
        << desktop << K::Graphics << QStringLiteral("英伟达 GeForce RTX 4080 独立显卡 + AMD Radeon 集成显卡")
        << QString();
    QTest::newRow("desktop monitor") << desktop << K::Display << QStringLiteral("27英寸 2K 165Hz")
                                     << QString();
    QTest::newRow("desktop system") << desktop << K::OperatingSystem << QStringLiteral("Deepin 23")
                                    << QString();
    QTest::newRow("desktop wired") << desktop << K::NetworkCard << QStringLiteral("2.5G 有线网卡")
                                   << QString();

    const QString vm = QStringLiteral("virtual-machine");
    // The virtual machine has no shop wording for its CPU, so the model string is expected
    // unchanged. Its disk is expected as a size alone, with no kind.
    QTest::newRow("vm cpu") << vm << K::Cpu << QStringLiteral("QEMU Virtual CPU version 2.5+") << QString();
    QTest::newRow("vm disk") << vm << K::Disk << QStringLiteral("64GB") << QString();
    QTest::newRow("vm memory") << vm << K::Memory << QString() << QStringLiteral("内存：读不到内存的大小");
    QTest::newRow("vm graphics") << vm << K::Graphics << QString()
                                 << QStringLiteral("显卡：读不到显卡的型号");
    QTest::newRow("vm display") << vm << K::Display << QString() << QStringLiteral("显示器：读不到屏幕信息");
    QTest::newRow("vm system") << vm << K::OperatingSystem << QString()
                               << QStringLiteral("操作系统：读不到系统名称");
    QTest::newRow("vm network") << vm << K::NetworkCard << QString() << QStringLiteral("网卡：读不到网卡");

    // The domestic line: x86 from Hygon and Zhaoxin, LoongArch, and Phytium's ARM.
    QTest::newRow("hygon cpu, threads in cpuinfo")
        << QStringLiteral("hygon-desktop") << K::Cpu << QStringLiteral("海光 C86 3250 八核") << QString();
    QTest::newRow("zhaoxin cpu, from the topology")
        << QStringLiteral("zhaoxin-desktop") << K::Cpu << QStringLiteral("兆芯 开先 KX-U6780A 八核")
        << QString();
    QTest::newRow("loongson cpu, LoongArch's own keys")
        << QStringLiteral("loongson-desktop") << K::Cpu << QStringLiteral("龙芯 3A5000 四核") << QString();
    // On this fixture the core_id values repeat across clusters. Counting distinct core_id alone
    // would give fewer than four cores.
    QTest::newRow("phytium cpu, cores numbered within each cluster")
        << QStringLiteral("phytium-desktop") << K::Cpu << QStringLiteral("飞腾 FT-2000/4 四核") << QString();
}

// Reads the whole fixture tree for each row and compares one field. As a result, any reader that
// fails on another kind in the same tree still shows up only through its own rows.
void TestHardware::machines()
{
    QFETCH(QString, machine);
    QFETCH(HardwareKind, kind);
    QFETCH(QString, value);
    QFETCH(QString, problem);
    const HardwareField field = readingOf(QDir(kFixtures + machine), kind);
    QCOMPARE(field.value, value);
    QCOMPARE(field.problem, problem);
}

// Each fixture file is a raw EDID, one 128-byte block for the gaming monitor as the damaged-file
// rows check. The expected text is size in inches, the resolution's shop name and the refresh
// rate.
void TestHardware::monitors_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    // "75 Hz at most" marks a monitor whose highest rate, not its first listed one, must appear in
    // the text.
    QTest::newRow("office 23.8\" 1080P, 75 Hz at most")
        << QStringLiteral("office-23.8-1080p.bin") << QStringLiteral("23.8英寸 1080P 75Hz");
    QTest::newRow("gaming 27\" 2K 165 Hz")
        << QStringLiteral("gaming-27-2k-165.bin") << QStringLiteral("27英寸 2K 165Hz");
    QTest::newRow("laptop 14\" 2.8K 120 Hz")
        << QStringLiteral("laptop-14-2.8k-120.bin") << QStringLiteral("14英寸 2.8K 120Hz");
    QTest::newRow("27\" 4K") << QStringLiteral("uhd-27-4k.bin") << QStringLiteral("27英寸 4K 60Hz");
}

void TestHardware::monitors()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    // parseEdid returns no value for bytes it rejects. The QVERIFY stops the row before
    // dereferencing, so a missing fixture fails here and does not crash.
    const std::optional<Monitor> monitor = parseEdid(fixtureBytes(QStringLiteral("edid/") + file));
    QVERIFY(monitor);
    QCOMPARE(monitorText(*monitor), text);
}

// A cores value of 0 means the count is unknown. The "cores unknown" row shows the name then ends
// without a count word.
void TestHardware::cpuNames_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("cores");
    QTest::addColumn<QString>("name");
    // The clock after "@" and the (R)/(TM) marks are dropped, and the brand and line are
    // translated.
    QTest::newRow("older Core, with its clock") << QStringLiteral("Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz")
                                                << 4 << QStringLiteral("英特尔 酷睿 i5-8250U 四核");
    QTest::newRow("Core Ultra") << QStringLiteral("Intel(R) Core(TM) Ultra 7 155H") << 16
                                << QStringLiteral("英特尔 酷睿 Ultra 7 155H 十六核");
    QTest::newRow("Xeon") << QStringLiteral("Intel(R) Xeon(R) Gold 6248R CPU @ 3.00GHz") << 24
                          << QStringLiteral("英特尔 至强 Gold 6248R 二十四核");
    QTest::newRow("Celeron, two cores") << QStringLiteral("Intel(R) Celeron(R) N4020 CPU @ 1.10GHz") << 2
                                        << QStringLiteral("英特尔 赛扬 N4020 双核");
    // The trailing "w/ Radeon 780M Graphics" is dropped, so only the processor's own model
    // remains.
    QTest::newRow("Ryzen with its graphics") << QStringLiteral("AMD Ryzen 7 7840HS w/ Radeon 780M Graphics")
                                             << 8 << QStringLiteral("AMD 锐龙 7 7840HS 八核");
    QTest::newRow("Apple's, kept") << QStringLiteral("Apple M2") << 8 << QStringLiteral("Apple M2 八核");
    QTest::newRow("Phytium, in Chinese")
        << QStringLiteral("Phytium FT-2000/4") << 4 << QStringLiteral("飞腾 FT-2000/4 四核");
    // A comma in place of the space after the maker must still split maker from model:
    // "Phytium,D2000/8" gives 飞腾 D2000/8.
    QTest::newRow("Phytium as some vendors' kernels write it")
        << QStringLiteral("Phytium,D2000/8") << 8 << QStringLiteral("飞腾 D2000/8 八核");
    QTest::newRow("Hygon") << QStringLiteral("Hygon C86 7285 32-core Processor") << 32
                           << QStringLiteral("海光 C86 7285 三十二核");
    QTest::newRow("Zhaoxin KaiSheng") << QStringLiteral("ZHAOXIN KaiSheng KH-37800D@2.7GHz") << 8
                                      << QStringLiteral("兆芯 开胜 KH-37800D 八核");
    // The clock can carry a plus, "@2.2+GHz", and must be cut off all the same.
    QTest::newRow("Zhaoxin, a plus on its clock") << QStringLiteral("ZHAOXIN KaiXian KX-6640MA@2.2+GHz") << 4
                                                  << QStringLiteral("兆芯 开先 KX-6640MA 四核");
    QTest::newRow("Loongson") << QStringLiteral("Loongson-3A6000") << 4 << QStringLiteral("龙芯 3A6000 四核");
    QTest::newRow("cores unknown") << QStringLiteral("Intel(R) Core(TM) i3-10100") << 0
                                   << QStringLiteral("英特尔 酷睿 i3-10100");
}

void TestHardware::cpuNames()
{
    QFETCH(QString, model);
    QFETCH(int, cores);
    QFETCH(QString, name);
    QCOMPARE(shopCpuName(model, cores), name);
}

// Builds a small machine per row in a temporary root: cpuinfo, optional topology, optional device
// tree compatible strings and model. Between them, these decide which chip name, if any, is said.
void TestHardware::phytiumMachines_data()
{
    QTest::addColumn<QByteArray>("cpuinfo");
    // Each counted core gets a physical_package_id of 0 and its own core_id. So 64 here means one
    // package of 64 distinct cores.
    QTest::addColumn<int>("cores");             // in the kernel's topology; 0 for none
    QTest::addColumn<QByteArray>("compatible"); // of each core in the device tree; empty for no tree
    QTest::addColumn<QByteArray>("model");      // the device tree's
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem");
    // Every core gets the same part under implementer 0x70, so the rows differ only in part and
    // count.
    const auto phytium = [](int part, int count) {
        return armCpuinfo(0x70, QList<int>(count, part));
    };
    QTest::newRow("FT-2000+/64") << phytium(0x662, 64) << 64 << QByteArray() << QByteArray()
                                 << QStringLiteral("飞腾 FT-2000+/64 六十四核") << QString();
    // Part 0x663 is named by its core count: 8 gives D2000 and 64 gives S2500.
    QTest::newRow("D2000") << phytium(0x663, 8) << 8 << QByteArray() << QByteArray()
                           << QStringLiteral("飞腾 D2000 八核") << QString();
    QTest::newRow("S2500") << phytium(0x663, 64) << 64 << QByteArray() << QByteArray()
                           << QStringLiteral("飞腾 S2500 六十四核") << QString();
    // With a count of 6, which neither chip of this part has, only the maker and the generic word
    // 处理器 with the count are said.
    QTest::newRow("a count no chip of its cores has")
        << phytium(0x663, 6) << 6 << QByteArray() << QByteArray() << QStringLiteral("飞腾 处理器 六核")
        << QString();
    // Without topology files the four cpuinfo blocks are not enough to pick between the chips. The
    // expected value carries no count at all.
    QTest::newRow("cores not counted: FT-2000/4 or D2000")
        << phytium(0x663, 4) << 0 << QByteArray() << QByteArray() << QStringLiteral("飞腾 处理器")
        << QString();
    QTest::newRow("a part not known here") << phytium(0x123, 4) << 4 << QByteArray() << QByteArray()
                                           << QStringLiteral("飞腾 处理器 四核") << QString();
    QTest::newRow("cores of two designs")
        << armCpuinfo(0x70, {0x664, 0x664, 0x303, 0x303}) << 4 << QByteArray() << QByteArray()
        << QStringLiteral("飞腾 处理器 四核") << QString();
    // The cpuinfo is empty, so the chip must come from the device tree's compatible strings alone.
    QTest::newRow("known by the device tree alone")
        << QByteArray() << 4 << nulEnded({"phytium,ftc663", "arm,armv8"}) << QByteArray()
        << QStringLiteral("飞腾 FT-2000/4 四核") << QString();
    // The device tree model's "D2000/8" is more exact than the part and count, so the expected
    // value uses it.
    QTest::newRow("the device tree's model names the chip")
        << phytium(0x663, 8) << 8 << QByteArray() << nulEnded({"Phytium D2000/8 Board"})
        << QStringLiteral("飞腾 D2000/8 八核") << QString();
    // Another implementer's cores give no maker word. The row expects the CPU problem and an empty
    // value, even though cores and compatible strings exist.
    QTest::newRow("another ARM maker, no model to say")
        << armCpuinfo(0x41, QList<int>(4, 0xd08)) << 4 << nulEnded({"arm,cortex-a72"}) << QByteArray()
        << QString() << QStringLiteral("处理器：读不到处理器的型号");
}

void TestHardware::phytiumMachines()
{
    QFETCH(QByteArray, cpuinfo);
    QFETCH(int, cores);
    QFETCH(QByteArray, compatible);
    QFETCH(QByteArray, model);
    QFETCH(QString, value);
    QFETCH(QString, problem);
    QTemporaryDir root;
    // The cpuinfo file is always written, even when empty, so each row controls what the reader
    // finds there.
    QVERIFY(writeFile(root.filePath(QStringLiteral("proc/cpuinfo")), cpuinfo));
    for (int n = 0; n < cores; ++n) {
        const QString topology =
            root.filePath(QStringLiteral("sys/devices/system/cpu/cpu%1/topology/").arg(n));
        QVERIFY(writeFile(topology + QStringLiteral("physical_package_id"), "0\n"));
        QVERIFY(writeFile(topology + QStringLiteral("core_id"), QByteArray::number(n) + '\n'));
        if (!compatible.isEmpty()) {
            // Device tree CPU nodes are named in hex, so arg(n, 0, 16) gives cpu@a for the
            // eleventh core, not cpu@10.
            QVERIFY(writeFile(
                root.filePath(
                    QStringLiteral("sys/firmware/devicetree/base/cpus/cpu@%1/compatible").arg(n, 0, 16)),
                compatible));
        }
    }
    if (!model.isEmpty()) {
        QVERIFY(writeFile(root.filePath(QStringLiteral("proc/device-tree/model")), model));
    }
    // readCpu is called directly on the temporary root, so only the CPU reader is tested and no
    // other fixture files are needed.
    const HardwareField field = readCpu(QDir(root.path()));
    QCOMPARE(field.value, value);
    QCOMPARE(field.problem, problem);
}

// Each ScreenSize is given as width and height in pixels, then width and height in millimetres. A
// zero size means the window system has none.
void TestHardware::screensWithoutEdid_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QList<ScreenSize>>("screens"); // as the window system gives them
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem");
    const QString vm = QStringLiteral("virtual-machine");
    QTest::newRow("a monitor's size")
        << vm << QList<ScreenSize>{{1920, 1080, 527, 296}} << QStringLiteral("23.8英寸 1080P") << QString();
    QTest::newRow("no size") << vm << QList<ScreenSize>{{2560, 1440, 0, 0}} << QStringLiteral("2K")
                             << QString();
    // 1920 by 1080 pixels at 96 per inch gives 20 by 11.25 inches, that is 508 by 286 mm. A size
    // that matches this exactly is taken as worked out from pixels and left out.
    QTest::newRow("a size worked out at 96 dots an inch")
        << vm << QList<ScreenSize>{{1920, 1080, 508, 286}} << QStringLiteral("1080P") << QString();
    // At 100 per inch, the same screen gives 19.2 by 10.8 inches, 487.68 by 274.32 mm. This is
    // likewise dropped.
    QTest::newRow("a size worked out at Qt's 100 dots an inch")
        << vm << QList<ScreenSize>{{1920, 1080, 487.68, 274.32}} << QStringLiteral("1080P") << QString();
    // 160 by 90 is the 16:9 ratio itself rather than a size, so no inches are said.
    QTest::newRow("an aspect ratio for a size")
        << vm << QList<ScreenSize>{{1280, 720, 160, 90}} << QStringLiteral("720P") << QString();
    // A 400 by 400 mm square does not match 16:9 pixels, so the size is not believed and only
    // 1080P is kept.
    QTest::newRow("a size not of the pixels' shape")
        << vm << QList<ScreenSize>{{1920, 1080, 400, 400}} << QStringLiteral("1080P") << QString();
    // Screens are joined with " + ". The panel's 302 by 189 mm comes to about 356 mm, 14 inches.
    // The monitor without a size gives 4K alone.
    QTest::newRow("a panel and a monitor")
        << vm << QList<ScreenSize>{{2880, 1800, 302, 189}, {3840, 2160, 0, 0}}
        << QStringLiteral("14英寸 2.8K + 4K") << QString();
    QTest::newRow("nothing given") << vm << QList<ScreenSize>() << QString()
                                   << QStringLiteral("显示器：读不到屏幕信息");
    QTest::newRow("a screen without pixels")
        << vm << QList<ScreenSize>{{0, 0, 527, 296}} << QString() << QStringLiteral("显示器：读不到屏幕信息");
    // The intel-laptop fixture has an EDID, which wins over the 800 by 600 screen the window
    // system reports.
    QTest::newRow("the monitor's EDID comes first")
        << QStringLiteral("intel-laptop") << QList<ScreenSize>{{800, 600, 0, 0}}
        << QStringLiteral("14英寸 2.8K 120Hz") << QString();
}

void TestHardware::screensWithoutEdid()
{
    QFETCH(QString, machine);
    QFETCH(QList<ScreenSize>, screens);
    QFETCH(QString, value);
    QFETCH(QString, problem);
    // This overload takes the screens as data, so the test never needs a real display.
    const QList<HardwareReading> readings = readThisMachine(QDir(kFixtures + machine), screens);
    const auto display = std::find_if(readings.begin(), readings.end(), [](const HardwareReading& reading) {
        return reading.kind == HardwareKind::Display;
    });
    // The reader must always give a Display reading, even when there is nothing to say.
    QVERIFY(display != readings.end());
    QCOMPARE(display->field.value, value);
    QCOMPARE(display->field.problem, problem);
}

void TestHardware::sizesAsSold_data()
{
    QTest::addColumn<qint64>("kibibytes");
    QTest::addColumn<int>("gigabytes");
    QTest::newRow("15.5 GiB usable") << qint64(16252884) << 16;
    QTest::newRow("7.6 GiB usable") << qint64(7969177) << 8;
    QTest::newRow("exactly 32 GiB") << qint64(32) * 1024 * 1024 << 32;
    // About 11.6 GiB becomes 12, so the sizes are not limited to powers of two.
    QTest::newRow("11.6 GiB usable") << qint64(12163481) << 12;
}

void TestHardware::sizesAsSold()
{
    QFETCH(qint64, kibibytes);
    QFETCH(int, gigabytes);
    QCOMPARE(soldMemoryGigabytes(kibibytes), gigabytes);
    // Disk sizes are given in bytes and written in decimal units: 512110190592 bytes is about
    // 512.1 GB, which gives "512GB". These three checks do not depend on the row, so they run once
    // per row.
    QCOMPARE(diskSizeText(512110190592), QStringLiteral("512GB"));
    QCOMPARE(diskSizeText(2000398934016), QStringLiteral("2TB"));
    QCOMPARE(diskSizeText(256060514304), QStringLiteral("256GB"));
}

void TestHardware::damagedFilesAreSaidNotGuessed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<HardwareKind>("kind");
    QTest::addColumn<QString>("problem");
    // This fixture must be exactly one 128-byte EDID block. Otherwise the rows below would not be
    // damaged in the way their names say.
    const QByteArray monitor = fixtureBytes(QStringLiteral("edid/gaming-27-2k-165.bin"));
    QVERIFY(monitor.size() == 128);
    QByteArray wrongSum = monitor;
    // An EDID block's 128 bytes sum to zero modulo 256. Raising any single byte by one, here byte
    // 60, breaks that sum without changing the length.
    wrongSum[60] = char(wrongSum[60] + 1);
    // Cutting the block to 100 bytes leaves a connected connector with too short an EDID. The
    // display must be reported as unreadable.
    QTest::newRow("truncated EDID") << QStringLiteral("sys/class/drm/card0-DP-1/edid") << monitor.left(100)
                                    << HardwareKind::Display << QStringLiteral("显示器：读不到屏幕信息");
    QTest::newRow("EDID with a wrong checksum")
        << QStringLiteral("sys/class/drm/card0-DP-1/edid") << wrongSum << HardwareKind::Display
        << QStringLiteral("显示器：读不到屏幕信息");
    QTest::newRow("empty cpuinfo") << QStringLiteral("proc/cpuinfo") << QByteArray() << HardwareKind::Cpu
                                   << QStringLiteral("处理器：读不到处理器的型号");
    // The memory module's structure claims more bytes than the table holds.
    const QByteArray table = fixtureBytes(QStringLiteral("amd-desktop/sys/firmware/dmi/tables/DMI"));
    QTest::newRow("DMI table that ends early")
        << QStringLiteral("sys/firmware/dmi/tables/DMI") << table.left(20) << HardwareKind::Memory
        << QStringLiteral("内存：读不到内存的大小");
    // A memory device of the oldest, shortest layout, at the very end of the table (found by the
    // fuzzer: its speed was read past the end).
    QByteArray shortDevice(0x15, '\0');
    // In SMBIOS a structure starts with its type byte and its length byte. 17 is the memory device
    // type and 0x15 bytes is its whole length here, so the table ends right after it.
    shortDevice[0] = 17;
    shortDevice[1] = 0x15;
    // These two bytes are the structure's size word, 0x2000 read little-endian. They make the
    // device look populated, and the fields past the short length are absent.
    shortDevice[0x0C] = 0x00;
    shortDevice[0x0D] = 0x20;
    QTest::newRow("short memory device at the end")
        << QStringLiteral("sys/firmware/dmi/tables/DMI") << shortDevice << HardwareKind::Memory
        << QStringLiteral("内存：读不到内存的大小");
    // An os-release with keys but no name must give the system problem, not the ID as a name.
    QTest::newRow("os-release without a name")
        << QStringLiteral("etc/os-release") << QByteArray("ID=x\n") << HardwareKind::OperatingSystem
        << QStringLiteral("操作系统：读不到系统名称");
}

void TestHardware::damagedFilesAreSaidNotGuessed()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    QFETCH(HardwareKind, kind);
    QFETCH(QString, problem);
    QTemporaryDir root;
    // Only the damaged file is written. Every other file the readers look for is absent from the
    // temporary root.
    QVERIFY(writeFile(root.filePath(path), bytes));
    // The connector is marked connected in every row. The display reader then meets the EDID rows'
    // damaged file instead of skipping a disconnected output.
    QVERIFY(writeFile(root.filePath(QStringLiteral("sys/class/drm/card0-DP-1/status")), "connected\n"));
    const HardwareField field = readingOf(QDir(root.path()), kind);
    QCOMPARE(field.problem, problem);
    // Saying a problem is not enough: a damaged file must not also yield a guessed value.
    QVERIFY(field.value.isEmpty());
    // A table cut anywhere never reads past its end.
    for (qsizetype length = 0; length <= bytes.size(); ++length) {
        // Both parsers get every prefix of every row's bytes, from empty to whole, even when the
        // bytes are not of their format. The results are discarded, so only a crash or a sanitizer
        // report can fail here.
        static_cast<void>(parseSmbiosMemory(bytes.left(length)));
        static_cast<void>(parseEdid(bytes.left(length)));
    }
}

// Only a battery that powers the machine itself counts. A desktop with a mouse battery and a UPS
// is not a notebook, and a machine with no power supplies is not either.
void TestHardware::notebooksByTheirBattery_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<bool>("notebook");
    QTest::newRow("a laptop's battery beside its charger") << QStringLiteral("intel-laptop") << true;
    QTest::newRow("a desktop with a wireless mouse's battery and a UPS")
        << QStringLiteral("amd-desktop") << false;
    QTest::newRow("no power supplies at all") << QStringLiteral("virtual-machine") << false;
}

void TestHardware::notebooksByTheirBattery()
{
    QFETCH(QString, machine);
    QFETCH(bool, notebook);
    QCOMPARE(hasSystemBattery(QDir(kFixtures + machine)), notebook);
}

void TestHardware::thisMachine()
{
    // Reads the real machine from the root with no screens given, so the results depend on the
    // host running the test.
    const QList<HardwareReading> readings = readThisMachine();
    // One reading is expected for each of the seven kinds the other tests use.
    QCOMPARE(readings.size(), 7);
    for (const HardwareReading& reading : readings) {
        // Only CPU and memory are required on the host. Disk, graphics, display, system and
        // network may legitimately be unreadable on build machines.
        if (reading.kind == HardwareKind::Cpu || reading.kind == HardwareKind::Memory) {
            QVERIFY2(reading.field.isRead(), qPrintable(reading.field.problem));
            QVERIFY(!reading.field.value.isEmpty());
        }
    }
    // Memory text either ends in GB or has GB followed by more words, as in "16GB DDR5 5200MHz".
    QVERIFY(readingOf(QDir(QStringLiteral("/")), HardwareKind::Memory).value.endsWith(QLatin1String("GB")) ||
            readingOf(QDir(QStringLiteral("/")), HardwareKind::Memory).value.contains(QLatin1String("GB ")));
}

void TestHardware::commandLineNeedsNoDisplay()
{
    // This test starts the real program as a child process, so it is skipped where the platform
    // cannot start one.
    SKIP_WHERE_CHILDREN_CANNOT_START();
    const QString binary = qEnvironmentVariable("WALLPAPER_BINARY");
    QVERIFY2(QFileInfo(binary).isExecutable(), "WALLPAPER_BINARY names no program");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing the display variables means the program cannot reach a window system. --hardware
    // must work as a console command.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(variable));
    }
    QProcess lines;
    lines.setProcessEnvironment(environment);
    lines.start(binary, {QStringLiteral("--hardware")});
    // Each run waits at most 30 seconds. A program that hangs waiting for a display fails here,
    // not the whole test run.
    QVERIFY(lines.waitForFinished(30000));
    QCOMPARE(lines.exitCode(), 0);
    const QString said = QString::fromUtf8(lines.readAllStandardOutput());
    QVERIFY2(said.contains(QStringLiteral("处理器：")) && said.contains(QStringLiteral("内存：")),
             qPrintable(said));

    QProcess table;
    table.setProcessEnvironment(environment);
    table.start(binary, {QStringLiteral("--hardware"), QStringLiteral("--csv")});
    QVERIFY(table.waitForFinished(30000));
    QCOMPARE(table.exitCode(), 0);
    const QStringList rows =
        QString::fromUtf8(table.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly a header line and one row for this machine are expected. Empty lines are dropped by
    // SkipEmptyParts before counting.
    QCOMPARE(rows.size(), 2);
    // The batch sheet's column names: the form's own labels, after the machine's page and name.
    QCOMPARE(rows.front(),
             QStringList({kCategoryLabel.toString(), kHostNameLabel.toString(), kCpuLabel.toString(),
                          kMemoryLabel.toString(), kDiskLabel.toString(), kGraphicsLabel.toString(),
                          kDisplayLabel.toString(), kOsLabel.toString(), kNetworkCardLabel.toString()})
                 .join(QLatin1Char(',')));
    // The row's first column is decided the same way the test decides it: notebook when this host
    // has a system battery, desktop otherwise. The host name follows.
    QVERIFY2(
        rows.back().startsWith((hasSystemBattery() ? QStringLiteral("笔记本,") : QStringLiteral("台式机,")) +
                               QSysInfo::machineHostName() + QLatin1Char(',')),
        qPrintable(rows.back()));

    QProcess wrong;
    wrong.setProcessEnvironment(environment);
    wrong.start(binary, {QStringLiteral("--no-such-thing")});
    QVERIFY(wrong.waitForFinished(30000));
    // An unknown option exits with 2 and points the user to --help on standard error.
    QCOMPARE(wrong.exitCode(), 2);
    QVERIFY(QString::fromUtf8(wrong.readAllStandardError()).contains(QStringLiteral("--help")));

    // Said for what it is; Qt's own notes stay off; the help names the program, not its path.
    QProcess csvAlone;
    csvAlone.setProcessEnvironment(environment);
    csvAlone.start(binary, {QStringLiteral("--csv")});
    QVERIFY(csvAlone.waitForFinished(30000));
    QCOMPARE(csvAlone.exitCode(), 2);
    // --csv without --hardware is an error. The exact message names the program, not the path it
    // was started from, and nothing else, Qt's own warnings included, may appear.
    QCOMPARE(QString::fromUtf8(csvAlone.readAllStandardError()),
             QStringLiteral(
                 "murello-wallpaper：--csv 要和 --hardware 一起用：murello-wallpaper --hardware --csv\n"));
    for (const QStringList& arguments : {QStringList{QStringLiteral("--help")},
                                         QStringList{QStringLiteral("batch"), QStringLiteral("--help")}}) {
        QProcess help;
        // XDG_RUNTIME_DIR is unset before each help run. Qt can warn about it on standard error,
        // and the empty standard error checked below shows that no such note gets through.
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        help.setProcessEnvironment(environment);
        help.start(binary, arguments);
        QVERIFY(help.waitForFinished(30000));
        const QString usage =
            QString::fromUtf8(help.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(usage.startsWith(QStringLiteral("用法：murello-wallpaper ")), qPrintable(usage));
        QCOMPARE(help.readAllStandardError(), QByteArray());
    }
}

void TestHardware::fillingAPage_data()
{
    // Each row gives the page's current field texts, the labels that hold other text (occupied),
    // and the labels written when occupied fields are kept or replaced.
    QTest::addColumn<Page>("page");
    QTest::addColumn<QStringList>("current"); // CPU, memory, disk, graphics, display, system, network
    QTest::addColumn<QStringList>("occupied");
    QTest::addColumn<QStringList>("kept");     // written when occupied fields are kept
    QTest::addColumn<QStringList>("replaced"); // written when they are replaced
    // Seven empty strings, one per kind in the column's order.
    const QStringList empty(7);
    // Every label except the disk, because the readings below fail to read the disk.
    const QStringList everyRead{QStringLiteral("处理器"), QStringLiteral("内存"),     QStringLiteral("显卡"),
                                QStringLiteral("显示器"), QStringLiteral("操作系统"), QStringLiteral("网卡")};
    QTest::newRow("empty desktop page") << Page::Desktop << empty << QStringList() << everyRead << everyRead;
    QStringList typed = empty;
    // "i9" differs from the CPU read, so the CPU field is occupied. It is written only when
    // occupied fields are replaced.
    typed[0] = QStringLiteral("i9");           // other text
    // Equal to the memory read, so the field is neither occupied nor written.
    typed[1] = QStringLiteral("16GB DDR5");    // what was read
    // The disk was not read, so this text stays and is not called occupied.
    typed[2] = QStringLiteral("1TB 固态硬盘"); // not read: stays
    QTest::newRow("typed desktop page")
        << Page::Desktop << typed << QStringList{QStringLiteral("处理器")}
        << QStringList{QStringLiteral("显卡"), QStringLiteral("显示器"), QStringLiteral("操作系统"),
                       QStringLiteral("网卡")}
        << QStringList{QStringLiteral("处理器"), QStringLiteral("显卡"), QStringLiteral("显示器"),
                       QStringLiteral("操作系统"), QStringLiteral("网卡")};
    // The notebook page labels the CPU field "CPU" and has no network card field, so neither list
    // has 网卡.
    QTest::newRow("notebook page: its own word for the CPU, no network card")
        << Page::Notebook << typed << QStringList{QStringLiteral("CPU")}
        << QStringList{QStringLiteral("显卡"), QStringLiteral("显示器"), QStringLiteral("操作系统")}
        << QStringList{QStringLiteral("CPU"), QStringLiteral("显卡"), QStringLiteral("显示器"),
                       QStringLiteral("操作系统")};
}

void TestHardware::fillingAPage()
{
    QFETCH(Page, page);
    QFETCH(QStringList, current);
    QFETCH(QStringList, occupied);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, replaced);
    // The disk reading has only a problem. It is the fill's single problem and is never written.
    const QList<HardwareReading> readings{
        {HardwareKind::Cpu, {QStringLiteral("英特尔 酷睿 i5-12400 六核"), {}}},
        {HardwareKind::Memory, {QStringLiteral("16GB DDR5"), {}}},
        {HardwareKind::Disk, {{}, QStringLiteral("读不到硬盘信息")}},
        {HardwareKind::Graphics, {QStringLiteral("RTX 4060"), {}}},
        {HardwareKind::Display, {QStringLiteral("27英寸 2K"), {}}},
        {HardwareKind::OperatingSystem, {QStringLiteral("Debian 12"), {}}},
        {HardwareKind::NetworkCard, {QStringLiteral("千兆网卡"), {}}},
    };
    const HardwareFill fill =
        planHardwareFill(page, readings, [&](HardwareKind kind) -> std::optional<QString> {
            if (page == Page::Notebook && kind == HardwareKind::NetworkCard) {
                return std::nullopt; // the notebook page has no such field
            }
            return current.at(static_cast<int>(kind));
        });
    // Compares labels only, not the values to be written.
    const auto labels = [](const QList<HardwareFill::Field>& fields) {
        QStringList names;
        for (const HardwareFill::Field& field : fields) {
            names << field.label;
        }
        return names;
    };
    QCOMPARE(fill.occupied(), occupied);
    QCOMPARE(labels(fill.toWrite(false)), kept);
    QCOMPARE(labels(fill.toWrite(true)), replaced);
    QCOMPARE(fill.problems, QStringList{QStringLiteral("读不到硬盘信息")});
    // What the user is told: the fields written, then what could not be read.
    const QString report = fill.report(fill.toWrite(false));
    QVERIFY2(report.startsWith(QStringLiteral("已从本机读取并填入：") + kept.join(QStringLiteral("、")) +
                               QStringLiteral("。")),
             qPrintable(report));
    QVERIFY(report.endsWith(QStringLiteral("没有读到的（栏目保持不变）：\n读不到硬盘信息")));
    // A default fill with nothing to write gives its own sentence instead of an empty report.
    QCOMPARE(HardwareFill().report({}), QStringLiteral("没有栏目需要填写。"));
}

// Runs under a console application with no GUI. Screens reach the reader only as test data.
QTEST_GUILESS_MAIN(TestHardware)
#include "tst_hardware.moc"
