/*
 * Implements the history subcommand over a price-history store, in one of four modes: a count
 * summary, --import of a sales sheet, --export of records as XLSX or CSV, or --shown to report
 * what each display machine showed at a moment. readOptions rejects bad option combinations and
 * parses the typed moments into m_fromAt, m_toAt and m_shownAt. exportRecords and shownThen read
 * those fields, so readOptions must have run before run. run opens the store and takes the first
 * set mode among import, export and shown, falling back to the summary. Failures print to standard
 * error and return 1.
 */
#include "cli/HistoryCommand.h"

#include "cli/Print.h"
#include "core/batch/FileNames.h"
#include "core/fleet/FleetView.h"
#include "core/history/PriceHistory.h"
#include "core/history/SalesSheet.h"
#include "core/pricecard/PriceCard.h"
#include "core/sheet/Csv.h"
#include "core/sheet/Sheet.h"
#include "core/sheet/XlsxWriter.h"
#include "core/system/AtomicFile.h"
#include "core/wallpaper/OutputFlow.h"

#include <QCommandLineParser>
#include <QDir>

namespace {

using cli::print;

// A moment as staff type it anywhere in the program, in this machine's time zone.
history::MomentRead readTypedMoment(QStringView text)
{
    // Text without a year is read in the current year. The dateOnly flag of the reading is not
    // passed on.
    const pricecard::MomentReading reading = pricecard::readMoment(text, QDate::currentDate().year());
    return {reading.at, reading.problem};
}

class HistoryCommand final : public cli::Command {
public:
    QString name() const override { return QStringLiteral("history"); }

    void describe(QCommandLineParser& parser) const override
    {
        parser.setApplicationDescription(QStringLiteral(
            "价格记录：程序生成的每张壁纸显示过的价格（批量生成、follow "
            "和窗口都会记下），以及导入的成交记录，\n"
            "用来核对划线价。记录放在数据文件夹里的 price-history.sqlite，--history 可以换一个文件。\n"
            "\n"
            "导入（--import）的表格是 CSV 或 XLSX，前 10 行里有标题行：型号 或 产品名称（有 系列 "
            "时放在型号前面）、\n"
            "成交价、成交时间（如 2026-12-10 15:30、2026/12/10，或表格的日期）；有 类别（台式机 或 "
            "笔记本）和\n"
            "处理器/CPU、内存、硬盘、显卡 "
            "时一起记下，用来分开同型号不同配置的机器。有问题的行说明行号和原因，\n"
            "其余的行照常导入；同一个表格导入两次不会重复记录。\n"
            "写出（--export）以 .xlsx 结尾时写成工作簿，否则写成 CSV；--from、--to "
            "只写这段时间的（按日期时，\n"
            "--to 那一天也包括在内）。已有的文件不会被替换，除非加 --overwrite。\n"
            "--shown 说明每台展示机在 --at 那时显示的是什么：follow 在那以前最后一次设上的壁纸，\n"
            "它的行、商品、价格和文件的 SHA-256；--thumbnail 把缩略图写成文件夹里的“主机名.jpg”。\n"
            "\n"
            "退出状态：0 完成；1 没有完成，或有的行没有导入；2 用法不对。\n"
            "\n"
            "例子：\n"
            "  murello-wallpaper history                                  说明记录了多少\n"
            "  murello-wallpaper history --import 成交记录.xlsx\n"
            "  murello-wallpaper history --export 价格记录.xlsx --from 2026-12-01 --to 2026-12-31\n"
            "  murello-wallpaper history --shown --at \"2026-12-03 15:00\" --name 展示机12 --thumbnail "
            "截图"));
        parser.addOptions(
            {m_import, m_exportTo, m_from, m_to, m_overwrite, m_shown, m_at, m_name, m_thumbnail, m_history});
    }

    std::optional<int> readOptions(const QCommandLineParser& parser) override
    {
        // Only the first positional argument is named in the message, however many were given.
        if (!parser.positionalArguments().isEmpty()) {
            return usageError(QStringLiteral("不认识“%1”。").arg(parser.positionalArguments().constFirst()));
        }
        // Import, export and shown are mutually exclusive, so run's dispatch order never has to
        // choose between two of them.
        if (parser.isSet(m_import) && parser.isSet(m_exportTo)) {
            return usageError(QStringLiteral("--import 和 --export 一次只能用一个。"));
        }
        if (parser.isSet(m_shown) && (parser.isSet(m_import) || parser.isSet(m_exportTo))) {
            return usageError(QStringLiteral("--shown 不能和 --import 或 --export 一起用。"));
        }
        // These options only change what --shown reports, so they are refused without it.
        for (const QCommandLineOption* const option : {&m_at, &m_name, &m_thumbnail}) {
            if (parser.isSet(*option) && !parser.isSet(m_shown)) {
                return usageError(
                    QStringLiteral("--%1 只和 --shown 一起用。").arg(option->names().constFirst()));
            }
        }
        // A blank --name is refused because shownThen treats an empty name as every machine.
        if (parser.isSet(m_name) && parser.value(m_name).trimmed().isEmpty()) {
            return usageError(QStringLiteral("--name 要写展示机的主机名。"));
        }
        // Defaults to now; it is set even when --shown is absent, where nothing reads it.
        m_shownAt = QDateTime::currentDateTime();
        if (parser.isSet(m_at)) {
            const pricecard::MomentReading reading =
                pricecard::readMoment(parser.value(m_at), QDate::currentDate().year());
            if (!reading.at) {
                return usageError(QStringLiteral("--at：%1。").arg(reading.problem));
            }
            m_shownAt = *reading.at;
        }
        // --from, --to and --overwrite are only meaningful for --export.
        for (const QCommandLineOption* const option : {&m_from, &m_to, &m_overwrite}) {
            if (parser.isSet(*option) && !parser.isSet(m_exportTo)) {
                return usageError(
                    QStringLiteral("--%1 只和 --export 一起用。").arg(option->names().constFirst()));
            }
        }
        // Each option is paired with the field it fills, so one loop parses both bounds with the
        // same error wording.
        for (const auto& [option, moment] : {std::pair{&m_from, &m_fromAt}, std::pair{&m_to, &m_toAt}}) {
            if (!parser.isSet(*option)) {
                continue;
            }
            const pricecard::MomentReading reading =
                pricecard::readMoment(parser.value(*option), QDate::currentDate().year());
            if (!reading.at) {
                return usageError(
                    QStringLiteral("--%1：%2。").arg(option->names().constFirst(), reading.problem));
            }
            // A day given alone is the whole day, on either side.
            *moment = reading.dateOnly && option == &m_to ? reading.at->addDays(1) : *reading.at;
        }
        // After a bare-day --to has been moved forward one day, --from 2026-12-01 --to 2026-12-01
        // becomes a one-day window and passes this check. Equal or reversed moments are refused,
        // and an unset bound stays invalid and skips the check.
        if (m_fromAt.isValid() && m_toAt.isValid() && m_toAt <= m_fromAt) {
            return usageError(QStringLiteral("--to 要晚于 --from。"));
        }
        return std::nullopt;
    }

    int run(const QCommandLineParser& parser) override
    {
        // Without --history an empty path is passed, leaving the choice of file to
        // PriceHistory::open; a given path is made absolute against the current directory.
        const QString path =
            parser.isSet(m_history) ? QDir().absoluteFilePath(parser.value(m_history)) : QString();
        const history::PriceHistory::Opening opened = history::PriceHistory::open(path);
        // A notice is printed even when the store opened, and before any failure message.
        if (!opened.notice.isEmpty()) {
            print(stderr, opened.notice + QStringLiteral("。\n"));
        }
        if (!opened.history) {
            print(stderr, opened.problem + QStringLiteral("。\n"));
            return 1;
        }
        // The reference stays valid for the whole of run, because opened owns the history.
        const history::PriceHistory& kept = *opened.history;
        if (parser.isSet(m_import)) {
            return importSales(kept, parser.value(m_import));
        }
        if (parser.isSet(m_exportTo)) {
            return exportRecords(kept, QDir().absoluteFilePath(parser.value(m_exportTo)),
                                 parser.isSet(m_overwrite));
        }
        if (parser.isSet(m_shown)) {
            return shownThen(kept, parser.value(m_name).trimmed(),
                             parser.isSet(m_thumbnail) ? QDir().absoluteFilePath(parser.value(m_thumbnail))
                                                       : QString());
        }
        // The summary asks for records with no time bounds.
        const history::Records records = kept.records();
        if (!records.problem.isEmpty()) {
            print(stderr, records.problem + QStringLiteral("。\n"));
            return 1;
        }
        print(stdout, QStringLiteral("价格记录“%1”：%2 张壁纸的价格，%3 条成交记录。\n")
                          .arg(kept.path())
                          .arg(records.shown.size())
                          .arg(records.sales.size()));
        return 0;
    }

private:
    // Three stages can fail the whole import: reading the file, reading the sheet's rows, and
    // adding them to the store. Problems on single rows are printed but do not stop the other
    // rows.
    static int importSales(const history::PriceHistory& kept, const QString& file)
    {
        const platform::SheetReading sheet = platform::readSheet(file);
        if (!sheet.sheet) {
            print(stderr, QStringLiteral("没有导入：%1\n").arg(sheet.error));
            return 1;
        }
        // The absolute file path is passed along with the rows, and moments are parsed the same
        // way staff type them elsewhere in the program.
        const history::SalesReading reading =
            history::readSales(*sheet.sheet, QFileInfo(file).absoluteFilePath(), &readTypedMoment);
        if (!reading.error.isEmpty()) {
            print(stderr, QStringLiteral("没有导入：%1\n").arg(reading.error));
            return 1;
        }
        for (const QString& problem : reading.problems) {
            print(stderr, problem + QLatin1Char('\n'));
        }
        const history::SalesAdding added = kept.addSales(reading.sales);
        if (!added.problem.isEmpty()) {
            print(stderr, QStringLiteral("没有导入：%1\n").arg(added.problem));
            return 1;
        }
        // With 5 rows added, 2 already present and 1 bad row, the text reads "已导入 5 条成交记录，2
        // 条以前已经导入过，没有重复记录；1 行有问题，没有导入", and the status is 1.
        QString result = QStringLiteral("已导入 %1 条成交记录").arg(added.added);
        if (added.already > 0) {
            result += QStringLiteral("，%1 条以前已经导入过，没有重复记录").arg(added.already);
        }
        if (!reading.problems.isEmpty()) {
            result += QStringLiteral("；%1 行有问题，没有导入").arg(reading.problems.size());
        }
        print(stdout, result + QStringLiteral("（%1）。\n").arg(kept.path()));
        // Any skipped row makes the status 1, even though the other rows were imported.
        return reading.problems.isEmpty() ? 0 : 1;
    }

    int exportRecords(const history::PriceHistory& kept, const QString& file, bool overwrite) const
    {
        // Uses the window parsed by readOptions; an unset side is passed on as an invalid
        // QDateTime.
        const history::Records records = kept.records(m_fromAt, m_toAt);
        if (!records.problem.isEmpty()) {
            print(stderr, QStringLiteral("没有写出：%1。\n").arg(records.problem));
            return 1;
        }
        const QList<QStringList> rows = history::recordRows(records);
        std::optional<QByteArray> bytes;
        // The extension test ignores case, so a file ending in .XLSX is also written as a
        // workbook.
        if (file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
            bytes = platform::xlsxWorkbook(rows, QStringLiteral("价格记录"));
        } else {
            // With a byte order mark, so that Excel reads the Chinese as UTF-8.
            QString text(QChar(0xFEFF));
            for (const QStringList& row : rows) {
                // Rows end in CRLF.
                text += platform::csvLine(row) + QStringLiteral("\r\n");
            }
            bytes = text.toUtf8();
        }
        // An empty result from xlsxWorkbook is reported as out of memory. The write is flushed,
        // and an existing file is only replaced with --overwrite; otherwise the write fails with
        // SaveFileExists, which adds the hint below.
        const int saved = bytes ? imaging::writeFileAtomically(file, *bytes, imaging::Durability::Flushed,
                                                               overwrite ? imaging::Replacing::Allowed
                                                                         : imaging::Replacing::Never)
                                : int(imaging::SaveOutOfMemory);
        if (saved != imaging::SaveOk) {
            print(stderr, QStringLiteral("没有写出：%1\n").arg(imaging::saveErrorMessage(saved, file)));
            if (saved == imaging::SaveFileExists) {
                print(stderr, QStringLiteral("已有的文件没有替换；要替换请加 --overwrite。\n"));
            }
            return 1;
        }
        print(stdout, QStringLiteral("已写出 %1 张壁纸的价格和 %2 条成交记录到“%3”。\n")
                          .arg(records.shown.size())
                          .arg(records.sales.size())
                          .arg(file));
        return 0;
    }

    // What each machine, or the one named, showed at m_shownAt; thumbnails written into folder when
    // one is given.
    int shownThen(const history::PriceHistory& kept, const QString& name, const QString& folder) const
    {
        // settings.shown holds what was set before the moment, and settings.hosts lists the
        // machines the store knows about.
        const history::PriceHistory::Settings settings = kept.shownAt(m_shownAt, name);
        if (!settings.problem.isEmpty()) {
            print(stderr, settings.problem + QStringLiteral("。\n"));
            return 1;
        }
        const QString when = m_shownAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        if (settings.shown.isEmpty()) {
            // With no --name every machine counts as known; otherwise the name must match a
            // recorded host, ignoring case.
            const bool known =
                name.isEmpty() ||
                std::any_of(settings.hosts.begin(), settings.hosts.end(), [&](const QString& host) {
                    return host.compare(name, Qt::CaseInsensitive) == 0;
                });
            // An unknown name is told apart from a known machine that simply had nothing set
            // before the moment, and the recorded hosts are listed to help correct the name.
            if (!known) {
                QString said =
                    QStringLiteral("价格记录里没有展示机“%1”设过壁纸。").arg(fleet::printable(name));
                if (!settings.hosts.isEmpty()) {
                    QStringList hosts;
                    for (const QString& host : settings.hosts) {
                        hosts << fleet::printable(host);
                    }
                    said += QStringLiteral("记录里的展示机：%1。").arg(hosts.join(QStringLiteral("、")));
                }
                print(stderr, said + QLatin1Char('\n'));
                return 1;
            }
            print(stderr, name.isEmpty() ? QStringLiteral("%1 以前没有设过壁纸的记录。\n").arg(when)
                                         : QStringLiteral("展示机“%1”在 %2 以前没有设过壁纸。\n")
                                               .arg(fleet::printable(name), when));
            return 1;
        }
        QString text = QStringLiteral("%1 时显示的壁纸（价格记录“%2”）：\n").arg(when, kept.path());
        // A failed thumbnail does not stop the report; it only turns the final status to 1.
        bool thumbnailsWritten = true;
        for (const history::Shown& shown : settings.shown) {
            text += shownText(shown);
            if (folder.isEmpty()) {
                continue;
            }
            // A record with no stored thumbnail is noted but is not counted as a failure.
            if (shown.thumbnail.isEmpty()) {
                text += QStringLiteral("  缩略图：记录里没有\n");
                continue;
            }
            // Named by the machine, and by the monitor where it had one of its own.
            QString stem = batch::safeFileStem(shown.host, 120);
            // The monitor suffix gives each monitor of one host its own file name; the host part
            // is capped at 120 and the monitor part at 60 by safeFileStem.
            if (shown.monitor && !shown.monitor->isEmpty()) {
                stem += QLatin1Char('-') + batch::safeFileStem(*shown.monitor, 60);
            }
            const QString file = QDir(folder).filePath(stem + QStringLiteral(".jpg"));
            // The folder is created on demand for each thumbnail; if that fails, the error is
            // reported as a missing folder.
            const int saved = QDir().mkpath(folder) ? imaging::writeFileAtomically(file, shown.thumbnail)
                                                    : int(imaging::SaveFolderMissing);
            if (saved != imaging::SaveOk) {
                thumbnailsWritten = false;
                // Line breaks in the error become "；" so each failure stays on one indented line
                // of the report.
                text += QStringLiteral("  缩略图没有写出：%1\n")
                            .arg(imaging::saveErrorMessage(saved, file)
                                     .replace(QLatin1Char('\n'), QStringLiteral("；")));
                continue;
            }
            text += QStringLiteral("  缩略图：%1\n").arg(file);
        }
        print(stdout, text);
        return thumbnailsWritten ? 0 : 1;
    }

    // One wallpaper set, in a few lines: where, what, the prices and the file's SHA-256.
    static QString shownText(const history::Shown& shown)
    {
        // The paid price is always listed, while the struck and final prices are listed only when
        // recorded; instalment texts are appended as they are.
        QStringList prices{QStringLiteral("价格 %1元").arg(yuan(shown.paidFen))};
        if (shown.struckFen) {
            prices << QStringLiteral("划线价 %1元").arg(yuan(*shown.struckFen));
        }
        if (shown.finalFen) {
            prices << QStringLiteral("到手价 %1元").arg(yuan(*shown.finalFen));
        }
        if (!shown.instalments.isEmpty()) {
            prices << shown.instalments;
        }
        const QString monitor = shown.monitor && !shown.monitor->isEmpty()
                                    ? QStringLiteral("（%1）").arg(fleet::printable(*shown.monitor))
                                    : QString();
        // The moment the wallpaper was set is shown in local time, and host, monitor, model,
        // prices and source pass through fleet::printable before printing.
        return QStringLiteral("%1%2：第 %3 行，%4，%5\n  %6 设上；表格：%7\n  SHA-256：%8\n")
            .arg(fleet::printable(shown.host), monitor)
            .arg(shown.row)
            .arg(fleet::printable(shown.goods.model), fleet::printable(prices.join(QStringLiteral("，"))),
                 shown.at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 fleet::printable(shown.source), shown.sha256);
    }

    // Fen are split into yuan and two-digit fen, with the sign kept apart: -1505 gives "-15.05"
    // and 7 gives "0.07".
    static QString yuan(qint64 fen)
    {
        return QStringLiteral("%1%2.%3")
            .arg(fen < 0 ? QStringLiteral("-") : QString())
            .arg(qAbs(fen) / 100)
            .arg(qAbs(fen) % 100, 2, 10, QLatin1Char('0'));
    }

    const QCommandLineOption m_import{QStringLiteral("import"),
                                      QStringLiteral("导入这个表格（.csv 或 .xlsx）里门店的成交记录。"),
                                      QStringLiteral("文件")};
    const QCommandLineOption m_exportTo{
        QStringLiteral("export"),
        QStringLiteral("把显示过的价格和成交记录写成这个文件（以 .xlsx 结尾时写成工作簿，否则写成 CSV）。"),
        QStringLiteral("文件")};
    const QCommandLineOption m_from{QStringLiteral("from"),
                                    QStringLiteral("与 --export 一起用：只写这个时间以后的，如 2026-12-01。"),
                                    QStringLiteral("日期")};
    const QCommandLineOption m_to{QStringLiteral("to"),
                                  QStringLiteral("与 --export 一起用：只写到这个时间为止的，如 2026-12-31。"),
                                  QStringLiteral("日期")};
    const QCommandLineOption m_overwrite{QStringLiteral("overwrite"),
                                         QStringLiteral("用 --export 时替换已有的同名文件。")};
    const QCommandLineOption m_history{
        QStringLiteral("history"),
        QStringLiteral("用这个价格记录文件，代替数据文件夹里的 price-history.sqlite。"),
        QStringLiteral("文件")};
    const QCommandLineOption m_shown{
        QStringLiteral("shown"),
        QStringLiteral("说明每台展示机（follow 设的壁纸）在 --at 那时显示的是什么：最后一次设上的壁纸，"
                       "它的行、商品、价格和文件的 SHA-256。")};
    const QCommandLineOption m_at{
        QStringLiteral("at"),
        QStringLiteral("与 --shown 一起用：那个时间，如 \"2026-12-03 15:00\"；不写时用现在。"),
        QStringLiteral("时间")};
    const QCommandLineOption m_name{
        QStringLiteral("name"), QStringLiteral("与 --shown 一起用：只说这台展示机（主机名，不分大小写）。"),
        QStringLiteral("名称")};
    const QCommandLineOption m_thumbnail{
        QStringLiteral("thumbnail"),
        QStringLiteral("与 --shown 一起用：把每台的壁纸缩略图写进这个文件夹，文件名是主机名.jpg。"),
        QStringLiteral("文件夹")};
    // Filled by readOptions from --from, with an invalid value meaning the option was not given.
    QDateTime m_fromAt;
    // Filled from --to; a bare day is already moved forward one day.
    QDateTime m_toAt;
    // The moment --shown asks about, which is now unless --at is given.
    QDateTime m_shownAt;
};

} // namespace

namespace cli {

// Each call builds a fresh command, whose parsed moments start unset.
std::unique_ptr<Command> historyCommand()
{
    return std::make_unique<HistoryCommand>();
}

} // namespace cli
