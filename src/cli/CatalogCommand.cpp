/*
 * Implements the "catalog" command. readOptions rejects stray arguments, more than one of
 * --import, --export and --reset, and --overwrite without --export, so usage errors come out
 * before any catalog is touched. run first loads the saved catalog, then takes at most one branch:
 * import checks a spreadsheet and saves it as the shop's catalog, export writes the catalog in
 * force to a file, and reset goes back to the built-in one. With none of these options it only
 * reports which catalog is in use. A refusal prints to stderr and returns 1; a success prints to
 * stdout and returns 0.
 */
#include "cli/CatalogCommand.h"

#include "cli/Print.h"
#include "core/catalog/ModelCatalog.h"
#include "core/system/AtomicFile.h"
#include "core/wallpaper/OutputFlow.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {

using cli::print;

class CatalogCommand final : public cli::Command {
public:
    QString name() const override { return QStringLiteral("catalog"); }

    void describe(QCommandLineParser& parser) const override
    {
        parser.setApplicationDescription(
            QStringLiteral("笔记本页的型号库：每个型号和它的三条卖点。不导入时用程序内置的型号库。\n"
                           "导入的表格要有 型号、卖点1、卖点2、卖点3 四列（CSV 或 XLSX），每行一个型号；\n"
                           "可以再加一列 建议零售价：划线价说明写“厂商建议零售价”时，划线价要和它相同。\n"
                           "有问题的表格说明是哪一行、什么问题，型号库保持不变。\n"
                           "写出（--export）时已有的文件不会被替换，除非加 --overwrite。\n"
                           "\n"
                           "退出状态：0 完成；1 没有导入或写出，型号库不变；2 用法不对。\n"
                           "\n"
                           "例子：\n"
                           "  murello-wallpaper catalog                      说明正在用哪个型号库\n"
                           "  murello-wallpaper catalog --export 型号库.xlsx\n"
                           "  murello-wallpaper catalog --import 型号库.xlsx\n"
                           "  murello-wallpaper catalog --reset"));
        parser.addOptions({m_import, m_exportTo, m_overwrite, m_reset});
    }

    std::optional<int> readOptions(const QCommandLineParser& parser) override
    {
        if (!parser.positionalArguments().isEmpty()) {
            return usageError(QStringLiteral("不认识“%1”。").arg(parser.positionalArguments().constFirst()));
        }
        // The flags are summed as ints, so for example --import with --reset gives 1 + 0 + 1 = 2
        // and is refused.
        if (int(parser.isSet(m_import)) + int(parser.isSet(m_exportTo)) + int(parser.isSet(m_reset)) > 1) {
            return usageError(QStringLiteral("--import、--export 和 --reset 一次只能用一个。"));
        }
        if (parser.isSet(m_overwrite) && !parser.isSet(m_exportTo)) {
            return usageError(QStringLiteral("--overwrite 只和 --export 一起用。"));
        }
        return std::nullopt;
    }

    int run(const QCommandLineParser& parser) override
    {
        // A problem with the saved catalog is only reported here, and the command still goes on.
        // The same text later decides whether the listing calls the catalog the shop's own.
        const QString problem = catalog::useSavedCatalog();
        if (!problem.isEmpty()) {
            print(stderr, problem + QLatin1Char('\n'));
        }
        // Without a data folder there is no shop's catalog to change: nothing is written anywhere else.
        const QString noFolder = catalog::catalogFolderProblem();
        // The catalog in force is captured once, before any branch, and export and the listing
        // report from this same object.
        const std::shared_ptr<const catalog::Catalog> inForce = catalog::catalogInForce();
        if (parser.isSet(m_import)) {
            const QString file = parser.value(m_import);
            const catalog::CatalogReading reading = catalog::readCatalogFile(file);
            // A null catalog means the file was unusable. Its problems are joined one per indented
            // line under the refusal.
            if (!reading.catalog) {
                print(stderr, QStringLiteral("没有导入“%1”，型号库不变：\n  %2\n")
                                  .arg(file, reading.problems.join(QStringLiteral("\n  "))));
                return 1;
            }
            // The file is read before the folder is checked, so a broken spreadsheet reports its
            // rows even when there is nowhere to save.
            if (!noFolder.isEmpty()) {
                print(stderr, QStringLiteral("没有导入“%1”：型号库没有地方保存。\n").arg(file));
                return 1;
            }
            // Any status other than imaging::SaveOk is refused and explained through
            // saveErrorMessage against the catalog's path.
            if (const int saved = catalog::useCatalog(*reading.catalog); saved != imaging::SaveOk) {
                print(stderr, QStringLiteral("型号库没有保存，保持不变：%1\n")
                                  .arg(imaging::saveErrorMessage(saved, catalog::catalogPath())));
                return 1;
            }
            print(stdout, QStringLiteral("已导入 %1 个型号，笔记本页和批量生成都用它（%2）。\n")
                              .arg(reading.catalog->models.size())
                              .arg(catalog::catalogPath()));
            return 0;
        }
        if (parser.isSet(m_exportTo)) {
            // A relative name is made absolute against the working directory, so the messages show
            // the full path. For example, 型号库.xlsx run in /tmp becomes /tmp/型号库.xlsx.
            const QString file = QDir().absoluteFilePath(parser.value(m_exportTo));
            // Without --overwrite, Replacing::Never makes an existing file fail with
            // SaveFileExists, and that status alone adds the hint to use --overwrite.
            const int saved = catalog::exportCatalog(file, *inForce,
                                                     parser.isSet(m_overwrite) ? imaging::Replacing::Allowed
                                                                               : imaging::Replacing::Never);
            if (saved != imaging::SaveOk) {
                print(stderr, QStringLiteral("没有写出：%1\n").arg(imaging::saveErrorMessage(saved, file)));
                if (saved == imaging::SaveFileExists) {
                    print(stderr, QStringLiteral("已有的文件没有替换；要替换请加 --overwrite。\n"));
                }
                return 1;
            }
            print(stdout, QStringLiteral("已写出 %1 个型号到“%2”。\n").arg(inForce->models.size()).arg(file));
            return 0;
        }
        if (parser.isSet(m_reset)) {
            if (!noFolder.isEmpty()) {
                print(stderr, QStringLiteral("型号库没有地方保存，没有恢复。\n"));
                return 1;
            }
            // Any status other than SaveOk is refused, and the message names catalogPath as the
            // file that could not be removed.
            if (const int reset_ = catalog::useBuiltInCatalog(); reset_ != imaging::SaveOk) {
                print(stderr, QStringLiteral("删不掉“%1”，型号库不变。\n").arg(catalog::catalogPath()));
                return 1;
            }
            print(stdout, QStringLiteral("已恢复内置型号库（%1 个型号）。\n")
                              .arg(catalog::builtInCatalog().models.size()));
            return 0;
        }
        // The listing calls the catalog the shop's own only when its file exists and loaded
        // without a problem. A file that fails to load is reported as the built-in catalog, and
        // either way the count comes from inForce.
        const bool own = QFileInfo::exists(catalog::catalogPath()) && problem.isEmpty();
        print(stdout, own ? QStringLiteral("正在用门店的型号库：%1 个型号（%2）。\n")
                                .arg(inForce->models.size())
                                .arg(catalog::catalogPath())
                          : QStringLiteral("正在用内置型号库：%1 个型号。\n").arg(inForce->models.size()));
        return 0;
    }

private:
    const QCommandLineOption m_import{QStringLiteral("import"),
                                      QStringLiteral("用这个表格（.csv 或 .xlsx）作为门店的型号库。"),
                                      QStringLiteral("文件")};
    const QCommandLineOption m_exportTo{
        QStringLiteral("export"),
        QStringLiteral("把正在用的型号库写成这个文件（以 .xlsx 结尾时写成工作簿，否则写成 CSV）。"),
        QStringLiteral("文件")};
    const QCommandLineOption m_overwrite{QStringLiteral("overwrite"),
                                         QStringLiteral("用 --export 时替换已有的同名文件。")};
    const QCommandLineOption m_reset{QStringLiteral("reset"), QStringLiteral("恢复内置型号库。")};
};

} // namespace

namespace cli {

// Each call builds a new command; the command-line lookup makes one of each kind just to compare
// its name with the first argument.
std::unique_ptr<Command> catalogCommand()
{
    return std::make_unique<CatalogCommand>();
}

} // namespace cli
