// Whether the card a machine draws is this machine's: a row's configuration held against what the
// hardware readout says, as a person holds a price card against the goods. The machines are the
// hardware tests' fixture trees (tests/fixtures/hardware), read as follow reads them.
#include "core/follow/ConfigMatch.h"
#include "core/hardware/ShopWording.h"

#include <QtTest>

using platform::HardwareKind;

// Registering HardwareKind and Page with the meta-type system is what lets QTest::addColumn and
// QFETCH carry them as test data columns.
Q_DECLARE_METATYPE(HardwareKind)
Q_DECLARE_METATYPE(Page)

namespace {

// QT_TESTCASE_SOURCEDIR is pasted in as a string literal, so the fixture trees are read from the
// source tree wherever the test binary runs. The trailing "/" lets a machine's folder name be
// appended directly when the tree is opened.
const QString kFixtures = QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/hardware/");

} // namespace

// Two data-driven checks. The first holds one part's wording on the sheet against the machine's
// wording through follow::partsDiffer. The second fills a whole row into a batch::Job and compares
// the complete message that follow::mismatchText builds from a fixture machine's readings.
class TestConfigMatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void partsAreComparedAsAPersonWould_data();
    void partsAreComparedAsAPersonWould();
    void aRowIsHeldAgainstThisMachine_data();
    void aRowIsHeldAgainstThisMachine();
};

void TestConfigMatch::partsAreComparedAsAPersonWould_data()
{
    QTest::addColumn<HardwareKind>("kind");
    QTest::addColumn<QString>("sheet");   // as a shop writes it
    QTest::addColumn<QString>("machine"); // as the hardware readout words it
    // Expected result of partsDiffer. False covers both matching parts and parts where nothing on
    // one side can be compared, so an unreadable cell never counts as a mismatch.
    QTest::addColumn<bool>("differ");
    using K = HardwareKind;
    // The machine side is worded by shopCpuName from a raw processor name and a second number. The
    // cores-alike row below expects its 六核 to agree with the 6 given here, so these strings follow
    // whatever that wording produces rather than being written out by hand.
    const QString i5 = platform::shopCpuName(QStringLiteral("12th Gen Intel(R) Core(TM) i5-12400"), 6);
    const QString xeon =
        platform::shopCpuName(QStringLiteral("Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz"), 14);
    const QString ryzen = platform::shopCpuName(QStringLiteral("AMD Ryzen 7 7700X 8-Core Processor"), 8);
    const QString ultra = platform::shopCpuName(QStringLiteral("Intel(R) Core(TM) Ultra 5 125H"), 14);

    QTest::newRow("cpu: brand words, trademarks and 处理器 aside")
        << K::Cpu << QStringLiteral("Intel(R) Core(TM) i5-12400 处理器") << i5 << false;
    QTest::newRow("cpu: case and blanks aside") << K::Cpu << QStringLiteral("I5 12400") << i5 << false;
    QTest::newRow("cpu: full-width figures")
        << K::Cpu << QStringLiteral("酷睿ｉ５－１２４００") << i5 << false;
    QTest::newRow("cpu: generation, speed and threads aside")
        << K::Cpu << QStringLiteral("12代 i5-12400 2.5GHz 六核十二线程") << i5 << false;
    // The trailing F is part of the model number: 12400 and 12400F differ, even though one is a
    // prefix of the other.
    QTest::newRow("cpu: 12400 is not 12400F")
        << K::Cpu << QStringLiteral("i5-12400") << QStringLiteral("英特尔 酷睿 i5-12400F 六核") << true;
    // The family alone decides here. The machine's Xeon wording carries no model number, yet it
    // still differs from an i5 row.
    QTest::newRow("cpu: a Xeon is not an i5, its model unread")
        << K::Cpu << QStringLiteral("i5-12400") << QStringLiteral("英特尔 至强 十五核") << true;
    QTest::newRow("cpu: a Xeon is not an i5") << K::Cpu << QStringLiteral("酷睿 i5-12400") << xeon << true;
    // A version joined to the model ("2680V4") must agree with the readout's separate "v4", while
    // v3 against v4 differs.
    QTest::newRow("cpu: a Xeon's version written on")
        << K::Cpu << QStringLiteral("至强 E5-2680V4") << xeon << false;
    QTest::newRow("cpu: another version") << K::Cpu << QStringLiteral("至强 E5-2680 v3") << xeon << true;
    QTest::newRow("cpu: AMD's tier as shops write it")
        << K::Cpu << QStringLiteral("R7 7700X") << ryzen << false;
    QTest::newRow("cpu: another tier") << K::Cpu << QStringLiteral("锐龙5 7600X") << ryzen << true;
    QTest::newRow("cpu: Intel is not AMD") << K::Cpu << QStringLiteral("英特尔 i7-13700H") << ryzen << true;
    QTest::newRow("cpu: Core Ultra") << K::Cpu << QStringLiteral("酷睿 Ultra 5 125H") << ultra << false;
    QTest::newRow("cpu: another Core Ultra") << K::Cpu << QStringLiteral("Ultra 7 155H") << ultra << true;
    // A model named more fully on one side still agrees: 3250 against C86 3250, and FT2000/4
    // against FT-2000/4.
    QTest::newRow("cpu: one side names the model more fully")
        << K::Cpu << QStringLiteral("海光3250") << QStringLiteral("海光 C86 3250 八核") << false;
    QTest::newRow("cpu: a chip written together")
        << K::Cpu << QStringLiteral("飞腾FT2000/4") << QStringLiteral("飞腾 FT-2000/4 四核") << false;
    // With no model number on the row, the comparison falls back on core counts. 六核 agrees with
    // the i5's 6, while 十二核 against 十五核 below differs.
    QTest::newRow("cpu: no model on the row, the cores alike")
        << K::Cpu << QStringLiteral("酷睿 i5 六核") << i5 << false;
    QTest::newRow("cpu: no model either side, the cores unlike")
        << K::Cpu << QStringLiteral("至强 十二核") << QStringLiteral("英特尔 至强 十五核") << true;
    // A row that names nothing comparable is not a difference.
    QTest::newRow("cpu: nothing to compare") << K::Cpu << QStringLiteral("高性能处理器") << i5 << false;

    // Memory rows compare the total size only; the type and speed written beside it play no part.
    const QString memory = QStringLiteral("16GB DDR5 5200MHz");
    QTest::newRow("memory: 16GB") << K::Memory << QStringLiteral("16GB") << memory << false;
    QTest::newRow("memory: 16 GB") << K::Memory << QStringLiteral("16 GB") << memory << false;
    QTest::newRow("memory: 16G") << K::Memory << QStringLiteral("16G") << memory << false;
    QTest::newRow("memory: the type and speed aside")
        << K::Memory << QStringLiteral("16GB DDR4 3200") << memory << false;
    // 8GB×2, 8G+8G and 16GB（8GB x2） must all come to the same 16 GB, so the module count and sum
    // are not added to a total already given.
    QTest::newRow("memory: two modules") << K::Memory << QStringLiteral("8GB×2") << memory << false;
    QTest::newRow("memory: two modules added") << K::Memory << QStringLiteral("8G+8G") << memory << false;
    QTest::newRow("memory: the total, then its modules")
        << K::Memory << QStringLiteral("16GB（8GB x2）") << memory << false;
    // The smaller figure a system reports for installed memory is expected to count as the 16 GB
    // sold.
    QTest::newRow("memory: what a system shows, as sold")
        << K::Memory << QStringLiteral("15.5 GiB") << memory << false;
    // Both directions are tested, so a row's size is neither a lower nor an upper bound on the
    // machine's.
    QTest::newRow("memory: 24 is not 16") << K::Memory << QStringLiteral("24GB") << memory << true;
    QTest::newRow("memory: 16 is not 24")
        << K::Memory << QStringLiteral("16GB") << QStringLiteral("24GB DDR5 5600MHz") << true;
    QTest::newRow("memory: no size on the row") << K::Memory << QStringLiteral("高频内存") << memory << false;

    // `two` lists two disks joined by " + ". The disk rows check that the row must name the same
    // set of disks in any order, and that leaving one out differs.
    const QString ssd = QStringLiteral("512GB NVMe 固态硬盘");
    const QString two = QStringLiteral("1TB NVMe 固态硬盘 + 2TB 机械硬盘");
    QTest::newRow("disk: 512GB") << K::Disk << QStringLiteral("512GB") << ssd << false;
    QTest::newRow("disk: its kind aside") << K::Disk << QStringLiteral("512 GB NVMe SSD") << ssd << false;
    QTest::newRow("disk: 512G") << K::Disk << QStringLiteral("M.2 512G 固态") << ssd << false;
    // 476.9 is about what a 512 GB disk comes to counted in units of 2^30 bytes. Likewise, 1.82 TB
    // below is 2×10^12 bytes in units of 2^40.
    QTest::newRow("disk: as Windows shows it") << K::Disk << QStringLiteral("476.9GB") << ssd << false;
    QTest::newRow("disk: in GiB") << K::Disk << QStringLiteral("476.9 GiB") << ssd << false;
    QTest::newRow("disk: 1TB is 1000GB")
        << K::Disk << QStringLiteral("1000GB") << QStringLiteral("1TB NVMe 固态硬盘") << false;
    QTest::newRow("disk: 1T") << K::Disk << QStringLiteral("1T 固态") << QStringLiteral("1TB NVMe 固态硬盘")
                              << false;
    QTest::newRow("disk: 1.82 TB as a system shows 2TB")
        << K::Disk << QStringLiteral("1.82TB") << QStringLiteral("2TB 机械硬盘") << false;
    // 6Gb/s is an interface rate, not a capacity; only the 512GB in the cell is compared.
    QTest::newRow("disk: the interface's speed is no disk")
        << K::Disk << QStringLiteral("SATA3 6Gb/s 512GB") << ssd << false;
    // Close but unlike sizes still differ: 500 GB and 256 GB are both a mismatch against 512 GB.
    QTest::newRow("disk: 500GB is not 512GB") << K::Disk << QStringLiteral("500GB") << ssd << true;
    QTest::newRow("disk: 256GB is not 512GB") << K::Disk << QStringLiteral("256GB 固态硬盘") << ssd << true;
    QTest::newRow("disk: both disks, in another order")
        << K::Disk << QStringLiteral("2TB 机械 + 1TB 固态") << two << false;
    QTest::newRow("disk: a disk left out") << K::Disk << QStringLiteral("1TB 固态硬盘") << two << true;

    // `cards` holds two cards. A row's graphics model must agree with one of them, and its video
    // memory (16GB) is left out of the comparison.
    const QString cards = QStringLiteral("英伟达 GeForce RTX 4080 独立显卡 + AMD Radeon 集成显卡");
    QTest::newRow("graphics: the model, memory aside")
        << K::Graphics << QStringLiteral("RTX 4080 16GB 独立显卡") << cards << false;
    QTest::newRow("graphics: written together") << K::Graphics << QStringLiteral("RTX4080") << cards << false;
    // 4070 agrees with neither card: the 4080 has another number, and the other card is another
    // maker's.
    QTest::newRow("graphics: another model, the other card another maker's")
        << K::Graphics << QStringLiteral("RTX 4070") << cards << true;
    QTest::newRow("graphics: Ti is another model")
        << K::Graphics << QStringLiteral("RTX 4060") << QStringLiteral("英伟达 GeForce RTX 4060 Ti 独立显卡")
        << true;
    // The readout can list several names for one card separated by "/"; the row agreeing with any
    // one of them is enough.
    QTest::newRow("graphics: one of the names a card goes by")
        << K::Graphics << QStringLiteral("RX 7600 XT")
        << QStringLiteral("AMD Radeon RX 7600/7600 XT/7600M XT/7700S / Radeon Pro W7600 独立显卡") << false;
    QTest::newRow("graphics: a card the machine does not have")
        << K::Graphics << QStringLiteral("RTX 4060 8GB 独立显卡")
        << QStringLiteral("英特尔 UHD Graphics 770 集成显卡") << true;
    // A machine card from the same maker with no model read does not count against a row that
    // names a model.
    QTest::newRow("graphics: the maker's card without a model read")
        << K::Graphics << QStringLiteral("Radeon 780M 核显") << QStringLiteral("AMD Radeon 集成显卡")
        << false;
    QTest::newRow("graphics: no model on the row")
        << K::Graphics << QStringLiteral("集成显卡") << cards << false;

    // Display sizes are in inches and agree to within half an inch, so 24寸 matches 23.8. A figure
    // followed by a quote mark is read as inches too.
    const QString monitor = QStringLiteral("23.8英寸 1080P 75Hz");
    QTest::newRow("display: the same size")
        << K::Display << QStringLiteral("23.8 英寸 IPS") << monitor << false;
    QTest::newRow("display: to the half inch") << K::Display << QStringLiteral("24寸") << monitor << false;
    QTest::newRow("display: another size") << K::Display << QStringLiteral("27英寸 2K") << monitor << true;
    QTest::newRow("display: inches as a mark")
        << K::Display << QStringLiteral("27\" 2K") << QStringLiteral("27英寸 2K 165Hz") << false;
    // When the machine's size is unread, or unread for one of two monitors, the row's 27 inches is
    // not a difference.
    QTest::newRow("display: no size read")
        << K::Display << QStringLiteral("27英寸") << QStringLiteral("2K 165Hz") << false;
    QTest::newRow("display: one monitor's size not read")
        << K::Display << QStringLiteral("27英寸") << QStringLiteral("23.8英寸 1080P 75Hz + 2K") << false;
}

void TestConfigMatch::partsAreComparedAsAPersonWould()
{
    QFETCH(HardwareKind, kind);
    QFETCH(QString, sheet);
    QFETCH(QString, machine);
    QFETCH(bool, differ);
    QCOMPARE(follow::partsDiffer(kind, sheet, machine), differ);
}

// Each row gives a fixture tree, the page the row belongs to, its five cells in column order, and
// the full expected message. An empty message means nothing differs.
void TestConfigMatch::aRowIsHeldAgainstThisMachine_data()
{
    QTest::addColumn<QString>("machine"); // a fixture tree
    QTest::addColumn<Page>("page");
    QTest::addColumn<QStringList>("row"); // its cpu, memory, disk, graphics and display cells
    QTest::addColumn<QString>("said");
    QTest::newRow("a desktop as it is")
        << QStringLiteral("amd-desktop") << Page::Desktop
        << QStringList{QStringLiteral("AMD 锐龙 7 7700X"), QStringLiteral("32GB DDR5"),
                       QStringLiteral("1TB 固态 + 2TB 机械"), QStringLiteral("RTX 4080 16GB"),
                       QStringLiteral("27英寸 2K 165Hz")}
        << QString();
    // The message names each differing part in column order, with the row's cell after 表格 and the
    // machine's reading after 本机, separated by "；".
    QTest::newRow("a desktop another machine's card, in column order")
        << QStringLiteral("amd-desktop") << Page::Desktop
        << QStringList{QStringLiteral("i5-12400"), QStringLiteral("16GB DDR4"),
                       QStringLiteral("512GB 固态硬盘"), QStringLiteral("RTX 4060 8GB 独立显卡"),
                       QStringLiteral("23.8 英寸 IPS")}
        << QStringLiteral(
               "配置不符：处理器 表格 i5-12400，本机 AMD 锐龙 7 7700X 八核；"
               "内存 表格 16GB DDR4，本机 32GB DDR5 6000MHz；"
               "硬盘 表格 512GB 固态硬盘，本机 1TB NVMe 固态硬盘 + 2TB 机械硬盘；"
               "显卡 表格 RTX 4060 8GB 独立显卡，本机 英伟达 GeForce RTX 4080 独立显卡 + AMD Radeon "
               "集成显卡；显示器 表格 23.8 英寸 IPS，本机 27英寸 2K 165Hz");
    // The notebook page uses its own labels (CPU rather than 处理器) and its own order, with disk
    // before memory. The display is absent from the message although the row has 16 英寸, and the
    // graphics cell does not appear either.
    QTest::newRow("a notebook: its labels and order, its panel not compared")
        << QStringLiteral("intel-laptop") << Page::Notebook
        << QStringList{QStringLiteral("酷睿 Ultra 5 125H"), QStringLiteral("32GB LPDDR5X"),
                       QStringLiteral("1TB 固态硬盘"), QStringLiteral("锐炬 Arc 集成显卡"),
                       QStringLiteral("16 英寸 2.5K")}
        << QStringLiteral("配置不符：CPU 表格 酷睿 Ultra 5 125H，本机 英特尔 酷睿 i7-13700H 十四核；"
                          "硬盘 表格 1TB 固态硬盘，本机 512GB NVMe 固态硬盘；"
                          "内存 表格 32GB LPDDR5X，本机 16GB DDR5 5200MHz");
    // On the virtual machine, an empty CPU cell and parts the readout cannot give produce no
    // mismatch, so the whole row passes.
    QTest::newRow("what the machine cannot read, or the row leaves empty")
        << QStringLiteral("virtual-machine") << Page::Desktop
        << QStringList{QString(), QStringLiteral("16GB"), QStringLiteral("64GB"), QStringLiteral("RTX 4060"),
                       QStringLiteral("27英寸")}
        << QString();
    // Unreadable parts stay silent while a readable one still reports: 512GB against the machine's
    // 64GB is the only line.
    QTest::newRow("beside what it cannot read, what differs")
        << QStringLiteral("virtual-machine") << Page::Desktop
        << QStringList{QString(), QStringLiteral("16GB"), QStringLiteral("512GB"), QStringLiteral("RTX 4060"),
                       QStringLiteral("27英寸")}
        << QStringLiteral("配置不符：硬盘 表格 512GB，本机 64GB");
}

// Builds a batch::Job from the row and compares the message from the fixture machine's readings.
// row[0]..row[4] follow the column order of the data function.
void TestConfigMatch::aRowIsHeldAgainstThisMachine()
{
    QFETCH(QString, machine);
    QFETCH(Page, page);
    QFETCH(QStringList, row);
    QFETCH(QString, said);
    batch::Job job;
    job.page = page;
    // Only the section matching job.page is filled; the other keeps its defaults.
    if (page == Page::Desktop) {
        job.desktop.cpu = row[0];
        job.desktop.memory = row[1];
        job.desktop.disk = row[2];
        job.desktop.graphics = row[3];
        job.desktop.display = row[4];
    } else {
        job.notebook.cpu = row[0];
        job.notebook.memory = row[1];
        job.notebook.disk = row[2];
        job.notebook.graphics = row[3];
        job.notebook.display = row[4];
    }
    // readComparedHardware reads the fixture tree in place of the live machine. Its readings go to
    // configDifferences, and mismatchText renders the result as the expected message.
    const QList<platform::HardwareReading> readings = follow::readComparedHardware(QDir(kFixtures + machine));
    QCOMPARE(follow::mismatchText(follow::configDifferences(job, readings)), said);
}

QTEST_GUILESS_MAIN(TestConfigMatch)
#include "tst_configmatch.moc"
