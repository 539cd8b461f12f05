#include "cli/FleetCommand.h"

#include "cli/Print.h"
#include "core/follow/FleetReport.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

using cli::print;

class FleetCommand final : public cli::Command {
public:
    QString name() const override { return QStringLiteral("fleet"); }

    void describe(QCommandLineParser&) const override {}

    // The one folder, or the usage where the answer would go.
    std::optional<int> readOptions(const QCommandLineParser& parser) override
    {
        const QStringList arguments = parser.positionalArguments();
        if (arguments.size() != 1 || arguments.front().startsWith(QLatin1Char('-'))) {
            print(stderr, usage());
            return 2;
        }
        return std::nullopt;
    }

    QString help(const QCommandLineParser&) const override { return usage(); }

    int run(const QCommandLineParser& parser) override
    {
        const QString folder = parser.positionalArguments().front();
        if (!QFileInfo(folder).isDir()) {
            print(stderr, QStringLiteral("murello-wallpaper fleet：文件夹“%1”不存在。\n").arg(folder));
            return 2;
        }
        const QList<follow::FleetLine> lines = follow::readFleet(folder, QDateTime::currentDateTime());
        if (lines.isEmpty()) {
            print(stdout, QStringLiteral("文件夹里还没有展示机的报告。\n"));
            return 0;
        }
        print(stdout, follow::fleetText(lines));
        return 0;
    }

private:
    static QString usage()
    {
        return QStringLiteral(
            "用法：murello-wallpaper fleet 文件夹\n"
            "列出文件夹里每台展示机（follow --report 写的）显示的商品、价格、更新时间和状态；"
            "两个读取间隔没有报告的标为“失联”。\n");
    }
};

} // namespace

namespace cli {

std::unique_ptr<Command> fleetCommand()
{
    return std::make_unique<FleetCommand>();
}

} // namespace cli
