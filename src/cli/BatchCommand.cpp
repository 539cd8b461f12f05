/*
 * Implements the batch command, which makes one wallpaper per row of a spreadsheet without a
 * window, or with --template writes the blank sheet to standard output. readOptions first parses
 * the command line into either a TemplateRequest or a RunRequest, returning an exit status on a
 * usage error. run then loads the model catalog and carries out whichever request was stored.
 * runSheet opens the price history, prepares the jobs, decodes any background picture and hands
 * the jobs to batch::runBatch. Meanwhile ProgressReport draws progress on standard error, and a
 * signal handler sets g_stopAsked to stop early.
 */
#include "cli/BatchCommand.h"

#include "cli/Print.h"
#include "core/batch/Preparation.h"
#include "core/batch/TemplateSheet.h"
#include "core/catalog/ModelCatalog.h"
#include "core/history/PriceHistory.h"
#include "core/imaging/ShopPicture.h"
#include "core/pricecard/PriceCard.h"
#include "core/wallpaper/WallpaperSize.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <variant>

namespace {

using cli::print;

// Shared between the signal handler, which only sets it, and runBatch, which receives it to know
// when to stop; it starts false.
std::atomic<bool> g_stopAsked = false;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Does nothing but store the flag, which keeps the handler to what may be done inside a signal
// handler.
extern "C" void askToStop(int)
{
    g_stopAsked.store(true);
}

// Ctrl+C lets the files in flight finish; a second one ends the program at once (the files are
// written whole or not at all either way).
void stopOnInterrupt()
{
    // SA_RESETHAND restores the default action after the first signal, which is how a second
    // Ctrl+C ends the program. SA_RESTART resumes system calls the signal interrupted instead of
    // making them fail.
    struct sigaction action {};
    action.sa_handler = &askToStop;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// What the run shows while it works: a bar on a terminal, else one line per file.
class ProgressReport {
public:
    // total is the number of jobs, and terminal chooses between the redrawn bar and one line per
    // finished file. The clock starts here and feeds the time-left estimate.
    ProgressReport(int total, bool terminal)
        : m_total(total)
        , m_terminal(terminal)
    {
        m_clock.start();
    }

    // The bar is erased first and drawn again afterwards, so a message never shares a line with
    // the bar.
    void problem(const QString& text)
    {
        clearBar();
        print(stderr, text + QLatin1Char('\n'));
        drawBar();
    }

    // Called once per finished job. A job that was not made counts as failed and shows only its
    // problem.
    void finished(const batch::Job& job, const batch::JobOutcome& outcome)
    {
        ++m_done;
        if (!outcome.made) {
            ++m_failed;
            problem(outcome.problem);
            return;
        }
        // Made all the same, as the window's Generate would: said so that staff can shorten it.
        for (const QString& line : outcome.overflows) {
            problem(line);
        }
        if (m_terminal) {
            drawBar();
        } else {
            print(stderr, QStringLiteral("第 %1 行 → %2\n")
                              .arg(job.rowNumber)
                              .arg(QDir::toNativeSeparators(outcome.path)));
        }
    }

    void end() { clearBar(); }

private:
    // Carriage return and erase-line control codes wipe the bar in place. Nothing is printed when
    // no bar is shown.
    void clearBar()
    {
        if (m_terminal && m_barShown) {
            print(stderr, QStringLiteral("\r\033[K"));
            m_barShown = false;
        }
    }

    // With 3 of 8 jobs done, 3 × 30 / 8 = 11 marks are filled and 19 are dashes, followed by
    // "3/8". A zero total would divide by zero, so no bar is drawn then. The time left appears
    // only after the first job and before the last.
    void drawBar()
    {
        if (!m_terminal || m_total == 0) {
            return;
        }
        constexpr int kWidth = 30;
        const int filled = m_done * kWidth / m_total;
        QString line = QStringLiteral("\r\033[K[") + QString(filled, QLatin1Char('#')) +
                       QString(kWidth - filled, QLatin1Char('-')) +
                       QStringLiteral("] %1/%2").arg(m_done).arg(m_total);
        if (m_failed > 0) {
            line += QStringLiteral("  失败 %1").arg(m_failed);
        }
        if (m_done > 0 && m_done < m_total) {
            line +=
                QStringLiteral("  剩余约 %1").arg(batch::timeLeftText(m_clock.elapsed(), m_done, m_total));
        }
        print(stderr, line);
        m_barShown = true;
    }

    int m_total;
    bool m_terminal;
    int m_done = 0;
    int m_failed = 0;
    bool m_barShown = false;
    QElapsedTimer m_clock;
};

int usageError(const QString& text)
{
    return cli::usageError(QStringLiteral("batch"), text);
}

// The command's options, with the Chinese help that --help shows.
struct BatchOptions {
    QCommandLineOption out{{QStringLiteral("o"), QStringLiteral("out")},
                           QStringLiteral("把壁纸保存到这个文件夹（没有时会新建）。"),
                           QStringLiteral("文件夹")};
    // The format defaults to "png", so it always has a value to check.
    QCommandLineOption format{{QStringLiteral("f"), QStringLiteral("format")},
                              QStringLiteral("文件类型：png（默认）、jpg 或 bmp。"),
                              QStringLiteral("类型"),
                              QStringLiteral("png")};
    // The default count shown in the help text is computed when the options are built.
    QCommandLineOption jobs{
        {QStringLiteral("j"), QStringLiteral("jobs")},
        QStringLiteral("同时生成几张（默认：处理器核数，%1）。").arg(QThread::idealThreadCount()),
        QStringLiteral("数量")};
    QCommandLineOption overwrite{QStringLiteral("overwrite"), QStringLiteral("替换文件夹里已有的同名文件。")};
    QCommandLineOption shrink{QStringLiteral("shrink"),
                              QStringLiteral("放不下的文字缩小到放得下为止（最小到原来的 60%），"
                                             "和窗口里勾选“自动缩小超长文字”时一样。")};
    QCommandLineOption size{
        QStringLiteral("size"),
        QStringLiteral("壁纸的尺寸，如 2560x1600（横屏宽 1024 到 7680、高 600 到 4320，"
                       "宽高比 4:3 到 32:9；竖屏如 1080x1920，宽 600 到 4320、高 1024 到 "
                       "7680，宽高比 3:4 到 9:32，图片在上、配置和价格在下）；不写时用设计尺寸"
                       "（台式机 1920×1080、笔记本 1920×1200）。表格里的“尺寸”列可以给每一行"
                       "另定尺寸。"),
        QStringLiteral("宽x高")};
    QCommandLineOption at{
        QStringLiteral("at"),
        QStringLiteral("按这个时间判断促销是否进行中，如 \"2026-12-20 10:00\"（提前做好下周的壁纸）；"
                       "不写时用现在。"),
        QStringLiteral("时间")};
    QCommandLineOption sheet{QStringLiteral("sheet"), QStringLiteral("读 Excel 工作簿里这个名称的工作表。"),
                             QStringLiteral("工作表")};
    QCommandLineOption background{
        QStringLiteral("background"),
        QStringLiteral("用这张图片（PNG、JPEG、BMP）作每一张壁纸的背景，代替壁纸主题的背景："
                       "图片按壁纸的尺寸等比缩放铺满、居中裁切，文字颜色仍按所选的壁纸。"),
        QStringLiteral("图片")};
    QCommandLineOption strict{
        QStringLiteral("strict"),
        QStringLiteral("严格核对划线价：无法核对的划线价（没有过去七天的成交或标价记录，或型号库里没有"
                       "这个型号的建议零售价）那一行不生成；不加时照画，并提示无法核对。")};
    QCommandLineOption history{
        QStringLiteral("history"),
        QStringLiteral("把生成的每张壁纸记入这个价格记录文件，代替数据文件夹里的 price-history.sqlite。"),
        QStringLiteral("文件")};
    QCommandLineOption subsidyRules{
        QStringLiteral("subsidy-rules"),
        QStringLiteral("国补的比例、上限和类别按这个补贴规则文件（JSON）算，代替内置的 2026 年全国规则。"),
        QStringLiteral("文件")};
    QCommandLineOption templateKind{
        QStringLiteral("template"),
        QStringLiteral("不生成壁纸，而是把要填写的表格（标题行和一行示例）以 CSV 写到标准输出："
                       "desktop（台式机）、notebook（笔记本）或 all（两种都有）。"),
        QStringLiteral("种类")};

    // Gives the parser the command's description, its one positional sheet argument and every
    // option. The rest of the command reads them back through these same members.
    void addTo(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(QStringLiteral(
            "按表格生成壁纸：表格的每一行是一张壁纸，不需要图形界面。\n"
            "\n"
            "表格是 Excel 工作簿（.xlsx，读第一个工作表，或 --sheet 指定的）或 CSV 文本（UTF-8、UTF-16 或\n"
            "GB18030 编码，逗号或制表符分隔）。标题行是前 10 "
            "行里第一个写着两个以上栏目名称的行（上面的表头跳过），\n"
            "列名用窗口里的栏目名称（可以带单位，如“价格(元)”），顺序随意：\n"
            "  类别      台式机 或 笔记本（也可以写窗口上标签页的名称）\n"
            "  台式机：  系列 型号 处理器 内存 硬盘 显卡 操作系统 网卡 显示器 价格 壁纸\n"
            "  笔记本：  型号 产品名称 推荐价格 CPU 显示器 显卡 硬盘 内存 操作系统 壁纸\n"
            "  文件名    可不填：不填时用产品名称\n"
            "  尺寸      可不填：这一行壁纸的尺寸，如 2560x1600，竖屏如 1080x1920；不填时用 --size "
            "或设计尺寸\n"
            "  价签      都可不填：原价 促销价 促销语 促销开始 促销结束 分期 二维码 二维码说明\n"
            "            填了原价、促销价或促销语、并且在促销开始和结束之间（按 --at 或现在），\n"
            "            价格旁画划线价、价格上方画促销语、下方画活动截止时间；划线价必须高于现价。\n"
            "            分期写 3、6、12 或 24；二维码写网址或文字。\n"
            "            没有划线价说明的划线价不能高于过去七天的最低成交价或最低标价，高了那一行不生成；\n"
            "            核对不了时照画并提示（--strict 时不生成）。\n"
            "            划线价说明 写 厂商建议零售价 或自己的说法（如“12月1日至7日售价”）；\n"
            "            国补 写 是 或补贴类别，再写 "
            "商家优惠、能效等级（补贴比例、补贴上限、到手价可不填），\n"
            "            按补贴规则算出到手价；赠品写名称和数量（如“无线鼠标 "
            "×1”）；分期手续费写每期的元数。\n"
            "壁纸写列表里的名称或序号（从 1 起），不填时用第一个；笔记本的型号写型号列表里的名称或序号。\n"
            "每一行按窗口里同样的规则处理，生成的文件与在窗口里填写同样内容所生成的完全相同。\n"
            "价格只照单元格写的数字画（可以带千位分隔符、¥ 或“元”）；画出来会和单元格不一样的价格\n"
            "（如“面议”、台式机的小数、公式没有结果），那一行不生成，并说明原因；价格是 0 的行（多半是\n"
            "查找没有找到）也不生成。同名的两列按一栏读：只填一列时用填了的，两列填的不一样时那一行不生成。\n"
            "标题行下面只写单位的一行（如“(元)”）和表格末尾只有一段文字的说明行不算壁纸，只提示一次。\n"
            "已有的文件不会被替换，除非加 --overwrite。\n"
            "\n"
            "退出状态：0 全部生成；1 有的行没有生成；2 表格读不出来或用法不对。\n"
            "\n"
            "例子：\n"
            "  murello-wallpaper batch --template all > 价目表.csv\n"
            "  murello-wallpaper batch 价目表.xlsx --out 壁纸 --format jpg"));
        parser.addPositionalArgument(QStringLiteral("表格"),
                                     QStringLiteral("要读取的表格文件（.xlsx 或 .csv）。"),
                                     QStringLiteral("表格"));
        parser.addOptions({out, format, jobs, size, at, overwrite, shrink, sheet, background, strict, history,
                           subsidyRules, templateKind});
    }
};

// Prints under the command's name and returns 2, the status the help gives for an unreadable
// sheet.
int failure(const QString& text)
{
    print(stderr, QStringLiteral("murello-wallpaper batch：%1\n").arg(text));
    return 2;
}

// "--template KIND": the sheet to fill in, for one page or, without one, for both.
struct TemplateRequest {
    // Empty means both pages, which is what --template all asks for.
    std::optional<Page> page;
};

// Returns the request, or the status of a usage error. It refuses the sheet, --out and every
// option that only making wallpapers reads, and it matches the kind case-insensitively.
std::variant<TemplateRequest, int> templateRequest(const QCommandLineParser& parser,
                                                   const BatchOptions& options)
{
    const QString kind = parser.value(options.templateKind).toLower();
    if (!parser.positionalArguments().isEmpty() || parser.isSet(options.out)) {
        return usageError(QStringLiteral("--template 只写出表格模板，不能同时给出表格或 --out。"));
    }
    // What only making wallpapers reads is said, not left unread.
    for (const QCommandLineOption* const option :
         {&options.format, &options.jobs, &options.size, &options.at, &options.overwrite, &options.shrink,
          &options.sheet, &options.background, &options.strict, &options.history, &options.subsidyRules}) {
        if (parser.isSet(*option)) {
            // names().constLast() is the long name, for example "format" for the -f/--format
            // option.
            return usageError(QStringLiteral("--template 只写出表格模板，不能同时给出 --%1。")
                                  .arg(option->names().constLast()));
        }
    }
    TemplateRequest request;
    if (kind == QLatin1String("desktop")) {
        request.page = Page::Desktop;
    } else if (kind == QLatin1String("notebook")) {
        request.page = Page::Notebook;
    } else if (kind != QLatin1String("all")) {
        return usageError(QStringLiteral("不认识的表格种类“%1”：请用 desktop、notebook 或 all。").arg(kind));
    }
    return request;
}

// The sheet to fill in, on the standard output.
int writeTemplate(const TemplateRequest& request)
{
    // UTF-8 whatever the terminal's encoding: the file is for Excel and for this program.
    const QByteArray bytes = batch::templateSheet(request.page).toUtf8();
    // Returns 0 only when every byte was written and the flush succeeded; a short write or a
    // failed flush gives 2.
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
                   std::fflush(stdout) == 0
               ? 0
               : 2;
}

// The run's settings from the command line, or the exit status of a usage error.
struct RunRequest {
    QString sheetPath;
    // Empty when --sheet is not given.
    QString sheetName;
    // Empty when --background is not given.
    QString backgroundPath;
    QString historyPath; // empty: the data folder's
    QDateTime at;        // the moment the price cards are read as of; invalid: now
    // strict comes from --strict; evidence is filled in later by runSheet from the history.
    pricecard::PriceChecking checking;
    batch::RunOptions options;
};

// The checks come in order: exactly one sheet, then --out, then the format, then the optional
// settings. The first problem ends the reading with its status.
std::variant<RunRequest, int> runRequest(const QCommandLineParser& parser, const BatchOptions& options)
{
    if (parser.positionalArguments().size() != 1) {
        return usageError(parser.positionalArguments().isEmpty() ? QStringLiteral("请给出要读取的表格。")
                                                                 : QStringLiteral("一次只能读一个表格。"));
    }
    if (!parser.isSet(options.out)) {
        return usageError(QStringLiteral("请用 --out 给出保存壁纸的文件夹。"));
    }
    const std::optional<imaging::FileType> fileType = imaging::fileTypeNamed(parser.value(options.format));
    if (!fileType) {
        return usageError(
            QStringLiteral("不认识的文件类型“%1”：请用 png、jpg 或 bmp。").arg(parser.value(options.format)));
    }
    RunRequest request;
    // This default is replaced when --jobs is given; values such as "0", "300" or "four" all give
    // the usage error.
    request.options.jobs = QThread::idealThreadCount();
    if (parser.isSet(options.jobs)) {
        bool ok = false;
        request.options.jobs = parser.value(options.jobs).toInt(&ok);
        if (!ok || request.options.jobs < 1 || request.options.jobs > 256) {
            return usageError(QStringLiteral("--jobs 要写 1 到 256 之间的整数。"));
        }
    }
    if (parser.isSet(options.size)) {
        const SizeReading size = readWallpaperSize(parser.value(options.size));
        if (!size.size) {
            return usageError(QStringLiteral("--size：%1。").arg(size.error));
        }
        request.options.size = *size.size;
    }
    if (parser.isSet(options.at)) {
        const pricecard::MomentReading at =
            pricecard::readMoment(parser.value(options.at), QDate::currentDate().year());
        if (!at.at) {
            return usageError(QStringLiteral("--at：%1。").arg(at.problem));
        }
        request.at = *at.at;
    }
    if (parser.isSet(options.subsidyRules)) {
        // The rules file is applied here, while the options are read, not in run.
        if (const QString problem = pricecard::useSubsidyRulesFile(parser.value(options.subsidyRules));
            !problem.isEmpty()) {
            return usageError(QStringLiteral("--subsidy-rules：%1。").arg(problem));
        }
    }
    request.sheetPath = parser.positionalArguments().constFirst();
    request.sheetName = parser.value(options.sheet);
    request.backgroundPath = parser.isSet(options.background) ? parser.value(options.background) : QString();
    if (parser.isSet(options.history)) {
        // Made absolute against the current directory at the time the options are read.
        request.historyPath = QDir().absoluteFilePath(parser.value(options.history));
    }
    request.options.folder = parser.value(options.out);
    request.options.format = *fileType;
    request.options.overwrite = parser.isSet(options.overwrite);
    request.options.shrinkToFit = parser.isSet(options.shrink);
    request.checking.strict = parser.isSet(options.strict);
    return request;
}

// Makes every row's wallpaper with a progress report; Ctrl+C stops after the files in flight.
int runSheet(RunRequest request)
{
    // The picture is looked at before the sheet: one too large to handle stops the run at once.
    if (!request.backgroundPath.isEmpty()) {
        if (const imaging::PictureCheck check = imaging::checkPictureFile(request.backgroundPath);
            !check.error.isEmpty()) {
            return failure(check.error);
        }
    }
    // Every wallpaper is recorded where the history can be written, and made all the same where not.
    const history::PriceHistory::Opening opened = history::PriceHistory::open(request.historyPath);
    if (!opened.notice.isEmpty()) {
        print(stderr, opened.notice + QStringLiteral("。\n"));
    }
    if (!opened.problem.isEmpty()) {
        print(stderr, QStringLiteral("%1；这次生成的壁纸不记入价格记录。\n").arg(opened.problem));
    }
    request.options.history = opened.history;
    // Crossed-out prices are held to what the history knows of the goods.
    request.checking.evidence = pricecard::evidenceOf(opened.history);
    // Runs after the history's evidence is in place, so the checking settings passed here include
    // it.
    const batch::Preparation prepared =
        batch::prepareBatch(request.sheetPath, request.sheetName, request.options.folder,
                            request.options.format, {}, request.at, request.checking);
    // The notices print before the readiness check, so they show even when the sheet cannot be
    // used.
    for (const QString& notice : prepared.plan.notices) {
        print(stderr, notice + QLatin1Char('\n'));
    }
    if (!prepared.ready()) {
        return failure(prepared.error);
    }
    // Done after preparing, because reading the pictures needs the planned jobs.
    if (!request.backgroundPath.isEmpty()) {
        // Decoded once for the whole run, at the wallpapers' size, and shared by every job.
        batch::ShopPicturesReading pictures =
            batch::readShopPictures(request.backgroundPath, prepared.plan.jobs, request.options.size);
        if (!pictures.error.isEmpty()) {
            return failure(pictures.error);
        }
        for (const QString& notice : pictures.notices) {
            print(stderr, notice + QLatin1Char('\n'));
        }
        request.options.pictures = std::move(pictures.pictures);
    }
    // The sheet's absolute path, given to the run as its source.
    request.options.source = QFileInfo(request.sheetPath).absoluteFilePath();
    const batch::Plan& plan = prepared.plan;
    // The bar is drawn only when standard error is a terminal; piped or redirected output gets one
    // line per file.
    ProgressReport progress(static_cast<int>(plan.jobs.size()), ::isatty(STDERR_FILENO) == 1);
    for (const QString& problem : plan.problems) {
        progress.problem(problem);
    }
    // Installed only at this point, so an interrupt before it ends the program at once with the
    // default action.
    stopOnInterrupt();
    // runBatch reports each finished job through the callback, which updates the progress report.
    const batch::RunSummary run = batch::runBatch(
        plan.jobs, request.options, g_stopAsked,
        [&](const batch::Job& job, const batch::JobOutcome& outcome) { progress.finished(job, outcome); });
    // Wipes the bar before the summary lines are printed.
    progress.end();

    const batch::Totals totals = batch::totalsOf(plan, run);
    // Each later part of the summary is added only when its count is above zero.
    QString result = QStringLiteral("生成 %1 张壁纸").arg(totals.made);
    if (totals.overflowed > 0) {
        result += QStringLiteral("（其中 %1 张有放不下的文字）").arg(totals.overflowed);
    }
    if (totals.failed > 0) {
        result += QStringLiteral("，%1 行没有生成").arg(totals.failed);
    }
    if (totals.notStarted > 0) {
        result += QStringLiteral("；已中断，还有 %1 行没有开始").arg(totals.notStarted);
    }
    const QString folder = QDir::toNativeSeparators(QDir(request.options.folder).absolutePath());
    print(stderr, result + QStringLiteral("。保存在 %1\n").arg(folder));
    if (totals.existed > 0) {
        print(stderr, QStringLiteral("已有的文件没有替换；要替换请加 --overwrite。\n"));
    }
    if (!run.historyProblem.isEmpty()) {
        print(stderr,
              QStringLiteral("有的壁纸没有记入价格记录（%1）；壁纸照常生成。\n").arg(run.historyProblem));
    }
    // 0 only when totals.complete() holds, otherwise 1; usage and sheet errors have already
    // returned 2 before this point.
    return totals.complete() ? 0 : 1;
}

// readOptions runs first and stores one of the two requests, and run then carries out the stored
// request.
class BatchCommand final : public cli::Command {
public:
    QString name() const override { return QStringLiteral("batch"); }

    void describe(QCommandLineParser& parser) const override { m_options.addTo(parser); }

    // The batch draws texts, which needs a GUI application; on the offscreen platform it needs no
    // display, over SSH or in a container as well as on the desktop.
    cli::Application application(const QCommandLineParser&) const override
    {
        return cli::Application::Offscreen;
    }

    std::optional<int> readOptions(const QCommandLineParser& parser) override
    {
        // --template takes precedence: when it is set, the other options are checked only for
        // being absent.
        if (parser.isSet(m_options.templateKind)) {
            std::variant<TemplateRequest, int> request = templateRequest(parser, m_options);
            // A held int is an exit status, and a usage error ends the command there; nullopt lets
            // run go ahead.
            if (const int* status = std::get_if<int>(&request)) {
                return *status;
            }
            m_template = std::get<TemplateRequest>(request);
            return std::nullopt;
        }
        std::variant<RunRequest, int> request = runRequest(parser, m_options);
        if (const int* status = std::get_if<int>(&request)) {
            return *status;
        }
        m_run = std::move(std::get<RunRequest>(request));
        return std::nullopt;
    }

    int run(const QCommandLineParser&) override
    {
        // The shop's model catalog, or why the built-in one is used instead.
        if (const QString problem = catalog::useSavedCatalog(); !problem.isEmpty()) {
            print(stderr, problem + QLatin1Char('\n'));
        }
        if (m_template) {
            return writeTemplate(*m_template);
        }
        // m_run is moved out here, so it is left moved-from after this call.
        return runSheet(std::move(m_run));
    }

private:
    const BatchOptions m_options;
    std::optional<TemplateRequest> m_template;
    RunRequest m_run;
};

} // namespace

namespace cli {

// Each call makes a new command with its own options and empty requests.
std::unique_ptr<Command> batchCommand()
{
    return std::make_unique<BatchCommand>();
}

} // namespace cli
