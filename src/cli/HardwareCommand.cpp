/*
 * Prints this machine's hardware readings, or the program version, and carries the program-wide
 * help text. Lines go to standard output either as one labelled line per reading or as a CSV
 * header row plus one data row. run checks the options in a fixed order first: --version wins,
 * then --csv without --hardware is rejected, then any positional argument or a missing --hardware.
 * Only after those checks does it call printHardware, which reads the machine once and builds the
 * header and row side by side so their columns line up.
 */
#include "cli/HardwareCommand.h"

#include "cli/Print.h"
#include "core/hardware/HardwareReader.h"
#include "core/page/FormLabels.h"
#include "core/page/PageFields.h"
#include "core/page/Pages.h"
#include "core/sheet/Csv.h"

#include <QCoreApplication>
#include <QStringList>
#include <QSysInfo>

namespace {

using cli::print;

int printHardware(bool csv)
{
    // Readings are taken once, and their order fixes the column order of both the header and the
    // data row.
    const QList<platform::HardwareReading> readings = platform::readThisMachine();
    QStringList header;
    QStringList row;
    if (csv) {
        // Which machine and which page: a row gathered from each machine is followed as it is,
        // by its 主机名 (as follow looks itself up) and drawn on its page.
        header << kCategoryLabel.toString() << kHostNameLabel.toString();
        // The category is Notebook when the system reports a battery and Desktop otherwise; the
        // page's word goes in the first column, and the host name from QSysInfo goes in the
        // second.
        row << pageEntry(platform::hasSystemBattery() ? Page::Notebook : Page::Desktop).word.toString()
            << QSysInfo::machineHostName();
    }
    for (const platform::HardwareReading& reading : readings) {
        const QString label = hardwareLabel(reading.kind);
        // In CSV mode the problem goes to standard error, so that standard output carries nothing
        // but the two CSV lines.
        if (!reading.field.isRead()) {
            // What could not be read is said, never guessed; on the standard error where CSV goes out.
            print(csv ? stderr : stdout, reading.field.problem + QLatin1Char('\n'));
        } else if (!csv) {
            print(stdout, label + QStringLiteral("：") + reading.field.value + QLatin1Char('\n'));
        }
        // The column is added even when the reading failed, so header and row always have the same
        // length.
        header << label;
        row << reading.field.value;
    }
    if (csv) {
        print(stdout,
              platform::csvLine(header) + QLatin1Char('\n') + platform::csvLine(row) + QLatin1Char('\n'));
    }
    // Unreadable parts are reported, but the status stays 0 either way.
    return 0;
}

class HardwareCommand final : public cli::Command {
public:
    QString name() const override { return {}; }

    void describe(QCommandLineParser& parser) const override
    {
        parser.setApplicationDescription(QStringLiteral(
            "Murello 桌面壁纸定制。不带参数时打开窗口。\n"
            "\n"
            "例子：\n"
            "  murello-wallpaper --hardware          列出本机的配置，每行一项\n"
            "  murello-wallpaper --hardware --csv    同样的配置连同类别和主机名，作为表格的标题行和一行数据\n"
            "  murello-wallpaper batch 价目表.xlsx --out 壁纸\n"
            "                                        按表格的每一行生成一张壁纸（详见 batch --help）\n"
            "  murello-wallpaper batch --template all > 价目表.csv\n"
            "                                        写出要填写的表格模板\n"
            "  murello-wallpaper follow 价目表.xlsx  把表格里本机（按主机名）的那一行设为壁纸\n"
            "                                        （详见 follow --help）\n"
            "  murello-wallpaper fleet /mnt/门店/状态  列出各台展示机的报告（follow --report 写的）\n"
            "  murello-wallpaper catalog --import 型号库.xlsx\n"
            "                                        换成门店自己的型号和卖点（详见 catalog --help）\n"
            "  murello-wallpaper history --import 成交记录.xlsx\n"
            "                                        导入成交记录，用来核对划线价（详见 history --help）"));
        parser.addOptions({m_version, m_hardware, m_csv});
    }

    int run(const QCommandLineParser& parser) override
    {
        if (parser.isSet(m_version)) {
            print(stdout,
                  QStringLiteral("murello-wallpaper %1\n").arg(QCoreApplication::applicationVersion()));
            return 0;
        }
        // Checked before the general usage test, so this misuse gets its own specific message
        // rather than the generic one.
        if (parser.isSet(m_csv) && !parser.isSet(m_hardware)) {
            print(
                stderr,
                QStringLiteral(
                    "murello-wallpaper：--csv 要和 --hardware 一起用：murello-wallpaper --hardware --csv\n"));
            return 2;
        }
        // A stray argument, or no --hardware at all, is a usage error with status 2.
        if (!parser.positionalArguments().isEmpty() || !parser.isSet(m_hardware)) {
            print(stderr, QStringLiteral("murello-wallpaper：不认识的用法。请用 --help 查看用法。\n"));
            return 2;
        }
        return printHardware(parser.isSet(m_csv));
    }

private:
    const QCommandLineOption m_version{{QStringLiteral("v"), QStringLiteral("version")},
                                       QStringLiteral("显示版本号。")};
    const QCommandLineOption m_hardware{
        QStringLiteral("hardware"),
        QStringLiteral("读取本机的处理器、内存、硬盘、显卡、显示器、操作系统和网卡，"
                       "按门店价签的写法输出，不需要图形界面。")};
    const QCommandLineOption m_csv{
        QStringLiteral("csv"),
        QStringLiteral("与 --hardware 一起用：输出表格（CSV），列名与批量生成的表格相同。")};
};

} // namespace

namespace cli {

// Each call builds a fresh command with its own option objects.
std::unique_ptr<Command> hardwareCommand()
{
    return std::make_unique<HardwareCommand>();
}

} // namespace cli
