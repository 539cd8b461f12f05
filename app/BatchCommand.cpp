/*
 * Runs the command-line batch mode, which makes wallpapers from a sheet with no window.
 * runBatchCommand either writes a template sheet to standard output, or checks every argument,
 * reads one sheet, plans one job per row and passes the plan to batch::runBatch. Two things go
 * with the plan: g_stopAsked, which the SIGINT/SIGTERM handler sets, and a callback that feeds
 * ProgressReport. ProgressReport writes to stderr: a bar redrawn in place on a terminal, otherwise
 * one line per made file. It erases the bar before printing any problem line. The exit status is 0
 * when everything was made, 1 when some row failed or the run was stopped, and 2 for usage errors
 * or unreadable input.
 */
#include "app/BatchCommand.h"

#include "imaging/EmbeddedImages.h"
#include "pages/Batch.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Converts to the local 8-bit encoding and flushes at once, so the bar's in-place updates show
// immediately and stdout and stderr output appears in call order.
void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Written only by askToStop and passed by reference to batch::runBatch; the assertion holds
// because an atomic store is usable from a signal handler only when it needs no lock.
std::atomic<bool> g_stopAsked = false;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// C linkage because sigaction installs it; it does only the atomic store, which keeps the handler
// to a step allowed in signal context.
extern "C" void askToStop(int)
{
    g_stopAsked.store(true);
}

// Ctrl+C lets the files in flight finish; a second one ends the program at once (the files are
// written whole or not at all either way).
void stopOnInterrupt()
{
    // Value-initialised so every field not set below starts cleared.
    struct sigaction action {};
    action.sa_handler = &askToStop;
    // SA_RESETHAND puts the default action back after the first signal, which is what makes a
    // second Ctrl+C end the program; SA_RESTART restarts system calls the signal interrupts
    // instead of failing them with EINTR.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    // SIGTERM gets the same handler, so a plain kill also lets the files in flight finish.
    sigaction(SIGTERM, &action, nullptr);
}

// What the run shows while it works: a bar on a terminal, else one line per file.
class ProgressReport {
public:
    // total is the number of planned jobs and terminal says whether stderr is a terminal; the
    // clock starts here, so the time-left estimate counts from construction.
    ProgressReport(int total, bool terminal)
        : m_total(total)
        , m_terminal(terminal)
    {
        m_clock.start();
    }

    // Erase, print, redraw: on a terminal the message gets its own line and the bar reappears
    // below it; off a terminal both bar calls do nothing.
    void problem(const QString& text)
    {
        clearBar();
        print(stderr, text + QLatin1Char('\n'));
        drawBar();
    }

    // Called once per finished job through the runBatch callback; m_done counts failures too, so
    // the bar advances either way.
    void finished(const batch::Job& job, const batch::JobOutcome& outcome)
    {
        ++m_done;
        // A failed job prints its problem text; a made one redraws the bar, or without a terminal
        // prints a "row → path" line, the form BatchBench counts.
        if (!outcome.made) {
            ++m_failed;
            problem(outcome.problem);
            return;
        }
        if (m_terminal) {
            drawBar();
        } else {
            print(stderr, QStringLiteral("第 %1 行 → %2\n")
                              .arg(job.rowNumber)
                              .arg(QDir::toNativeSeparators(outcome.path)));
        }
    }

    // Leaves the terminal line empty so the summary that follows starts at column 0.
    void end() { clearBar(); }

private:
    void clearBar()
    {
        if (m_terminal && m_barShown) {
            // "\r" returns to the start of the line and ESC[K erases to its end, removing the bar
            // without adding a newline.
            print(stderr, QStringLiteral("\r\033[K"));
            m_barShown = false;
        }
    }

    void drawBar()
    {
        // A total of zero would divide by zero in the fill width, and there is nothing to show
        // anyway.
        if (!m_terminal || m_total == 0) {
            return;
        }
        constexpr int kWidth = 30;
        // Integer fill width: with 7 of 20 done, 7*30/20 = 10, giving 10 '#' and 20 '-'.
        const int filled = m_done * kWidth / m_total;
        QString line = QStringLiteral("\r\033[K[") + QString(filled, QLatin1Char('#')) +
                       QString(kWidth - filled, QLatin1Char('-')) +
                       QStringLiteral("] %1/%2").arg(m_done).arg(m_total);
        if (m_failed > 0) {
            line += QStringLiteral("  失败 %1").arg(m_failed);
        }
        // The time left appears only between the first and the last file: with none done there is
        // no rate yet, and at the end nothing is left.
        if (m_done > 0 && m_done < m_total) {
            line +=
                QStringLiteral("  剩余约 %1").arg(batch::timeLeftText(m_clock.elapsed(), m_done, m_total));
        }
        print(stderr, line);
        // The bar has no newline; m_barShown tells clearBar there is something on the line to
        // erase.
        m_barShown = true;
    }

    int m_total;
    bool m_terminal;
    // Counts made and failed jobs alike; m_failed counts only the failures.
    int m_done = 0;
    int m_failed = 0;
    bool m_barShown = false;
    QElapsedTimer m_clock;
};

// Every usage error ends with status 2 and a pointer to --help.
int usageError(const QString& text)
{
    print(stderr,
          QStringLiteral("murello-wallpaper batch：%1\n请用 murello-wallpaper batch --help 查看用法。\n")
              .arg(text));
    return 2;
}

} // namespace

// Checks run in a fixed order: options, the background header, the sheet, then the output folder.
// A bad sheet therefore creates no folder, and nothing is generated until every check has passed.
// QCommandLineParser takes the first entry of arguments as the program name.
int runBatchCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "按表格生成壁纸：表格的每一行是一张壁纸，不需要图形界面。\n"
        "\n"
        "表格是 Excel 工作簿（.xlsx，读第一个工作表，或 --sheet 指定的）或 CSV 文本（UTF-8、UTF-16 或\n"
        "GB18030 编码，逗号或制表符分隔）。第一行是标题，列名用窗口里的栏目名称，顺序随意：\n"
        "  类别      台式机 或 笔记本（也可以写窗口上标签页的名称）\n"
        "  台式机：  系列 型号 处理器 内存 硬盘 显卡 操作系统 网卡 显示器 价格 壁纸\n"
        "  笔记本：  型号 产品名称 推荐价格 CPU 显示器 显卡 硬盘 内存 操作系统 壁纸\n"
        "  文件名    可不填：不填时用产品名称\n"
        "壁纸写列表里的名称或序号（从 1 起），不填时用第一个；笔记本的型号写型号列表里的名称或序号。\n"
        "每一行按窗口里同样的规则处理，生成的文件与在窗口里填写同样内容所生成的完全相同。\n"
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
    // -h/--help is an ordinary option here: it is checked after parsing and answered on stdout
    // with status 0.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("显示这段说明。"));
    const QCommandLineOption out({QStringLiteral("o"), QStringLiteral("out")},
                                 QStringLiteral("把壁纸保存到这个文件夹（没有时会新建）。"),
                                 QStringLiteral("文件夹"));
    const QCommandLineOption format({QStringLiteral("f"), QStringLiteral("format")},
                                    QStringLiteral("文件类型：png（默认）、jpg 或 bmp。"),
                                    QStringLiteral("类型"), QStringLiteral("png"));
    const QCommandLineOption jobs(
        {QStringLiteral("j"), QStringLiteral("jobs")},
        QStringLiteral("同时生成几张（默认：处理器核数，%1）。").arg(QThread::idealThreadCount()),
        QStringLiteral("数量"));
    const QCommandLineOption overwrite(QStringLiteral("overwrite"),
                                       QStringLiteral("替换文件夹里已有的同名文件。"));
    const QCommandLineOption sheet(QStringLiteral("sheet"),
                                   QStringLiteral("读 Excel 工作簿里这个名称的工作表。"),
                                   QStringLiteral("工作表"));
    const QCommandLineOption templateOption(
        QStringLiteral("template"),
        QStringLiteral("不生成壁纸，而是把要填写的表格（标题行和一行示例）以 CSV 写到标准输出："
                       "desktop（台式机）、notebook（笔记本）或 all（两种都有）。"),
        QStringLiteral("种类"));
    const QCommandLineOption background(
        QStringLiteral("background"),
        QStringLiteral("用这张图片（PNG、JPEG、BMP）作每一张壁纸的背景，代替壁纸主题的背景；"
                       "文字的位置按 1920×1080 的版面，颜色仍按所选的壁纸。"),
        QStringLiteral("图片"));
    parser.addOptions({help, out, format, jobs, overwrite, sheet, background, templateOption});
    // parse, unlike process, does not exit on an unknown option or a missing value; errorText goes
    // through usageError, so the status is 2.
    if (!parser.parse(arguments)) {
        return usageError(parser.errorText());
    }
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return 0;
    }

    // Template mode refuses a sheet or --out; the other options are accepted and ignored. The kind
    // is lowercased, so "Desktop" also works.
    if (parser.isSet(templateOption)) {
        const QString kind = parser.value(templateOption).toLower();
        if (!parser.positionalArguments().isEmpty() || parser.isSet(out)) {
            return usageError(QStringLiteral("--template 只写出表格模板，不能同时给出表格或 --out。"));
        }
        // Starts at All: "all" keeps it, and any word other than the three names is rejected.
        batch::TemplateKind templateKind = batch::TemplateKind::All;
        if (kind == QLatin1String("desktop")) {
            templateKind = batch::TemplateKind::Desktop;
        } else if (kind == QLatin1String("notebook")) {
            templateKind = batch::TemplateKind::Notebook;
        } else if (kind != QLatin1String("all")) {
            return usageError(
                QStringLiteral("不认识的表格种类“%1”：请用 desktop、notebook 或 all。").arg(kind));
        }
        // UTF-8 whatever the terminal's encoding: the file is for Excel and for this program.
        const QByteArray bytes = batch::templateSheet(templateKind).toUtf8();
        // Status 0 only when every byte was written and the flush succeeded; a short write or a
        // failed flush gives 2.
        return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
                       std::fflush(stdout) == 0
                   ? 0
                   : 2;
    }

    // Exactly one sheet: none and two or more get different messages.
    if (parser.positionalArguments().size() != 1) {
        return usageError(parser.positionalArguments().isEmpty() ? QStringLiteral("请给出要读取的表格。")
                                                                 : QStringLiteral("一次只能读一个表格。"));
    }
    if (!parser.isSet(out)) {
        return usageError(QStringLiteral("请用 --out 给出保存壁纸的文件夹。"));
    }
    // formatNamed gives no value for a name it does not know; the message repeats the value as
    // typed.
    const std::optional<batch::Format> fileFormat = batch::formatNamed(parser.value(format));
    if (!fileFormat) {
        return usageError(
            QStringLiteral("不认识的文件类型“%1”：请用 png、jpg 或 bmp。").arg(parser.value(format)));
    }
    int jobCount = QThread::idealThreadCount();
    if (parser.isSet(jobs)) {
        bool ok = false;
        // toInt sets ok to false for text that is not a number; "0" and "300" parse but fall
        // outside 1 to 256.
        jobCount = parser.value(jobs).toInt(&ok);
        if (!ok || jobCount < 1 || jobCount > 256) {
            return usageError(QStringLiteral("--jobs 要写 1 到 256 之间的整数。"));
        }
    }

    QString backgroundPath;
    if (parser.isSet(background)) {
        // Only the header is read here: each wallpaper decodes the picture when it needs it, so
        // that a single large one is never held twice.
        backgroundPath = parser.value(background);
        // canRead checks the format from the file's header, and size() must give valid dimensions.
        // An unreadable picture therefore stops the run before any sheet is read.
        QImageReader reader(backgroundPath);
        if (!reader.canRead() || !reader.size().isValid()) {
            print(stderr,
                  QStringLiteral("murello-wallpaper batch：读不出背景图片“%1”。\n").arg(backgroundPath));
            return 2;
        }
    }

    const QString sheetPath = parser.positionalArguments().constFirst();
    // When reading fails, reading.sheet holds no value and reading.error carries the message.
    const platform::SheetReading reading = platform::readSheet(sheetPath, parser.value(sheet));
    if (!reading.sheet) {
        print(stderr, QStringLiteral("murello-wallpaper batch：%1\n").arg(reading.error));
        return 2;
    }
    const QString folder = parser.value(out);
    // A file standing where the folder should be is rejected; mkpath then creates any missing
    // parents and also succeeds when the folder already exists.
    if (const QFileInfo info(folder); info.exists() && !info.isDir()) {
        print(stderr, QStringLiteral("murello-wallpaper batch：“%1”不是文件夹。\n").arg(folder));
        return 2;
    }
    if (!QDir().mkpath(folder)) {
        print(stderr, QStringLiteral("murello-wallpaper batch：无法新建文件夹“%1”。\n").arg(folder));
        return 2;
    }

    // Notices are printed as plain lines. Each entry in plan.problems counts as one row not made,
    // in the total at the end.
    const batch::Plan plan = batch::planBatch(*reading.sheet, *fileFormat);
    for (const QString& notice : plan.notices) {
        print(stderr, notice + QLatin1Char('\n'));
    }
    // Status 2 only when the sheet gave neither jobs nor problems; a sheet whose rows are all
    // problems continues and ends with 1.
    if (plan.jobs.isEmpty() && plan.problems.isEmpty()) {
        print(stderr, QStringLiteral("murello-wallpaper batch：“%1”只有标题行，没有要生成的壁纸。\n")
                          .arg(QFileInfo(sheetPath).fileName()));
        return 2;
    }

    // isatty picks the mode: when stderr goes to a file or a pipe, the output is one line per file
    // rather than the bar.
    ProgressReport progress(static_cast<int>(plan.jobs.size()), ::isatty(STDERR_FILENO) == 1);
    for (const QString& problem : plan.problems) {
        progress.problem(problem);
    }
    // The handlers are installed only here, so Ctrl+C during option checks or sheet reading still
    // ends the program at once with the default action.
    stopOnInterrupt();
    batch::RunOptions options;
    options.folder = folder;
    options.format = *fileFormat;
    options.overwrite = parser.isSet(overwrite);
    options.jobs = jobCount;
    if (!backgroundPath.isEmpty()) {
        // The loader ignores the name it is given and decodes the same background file for every
        // wallpaper; without --background, options.loader keeps its default.
        options.loader = [backgroundPath](QStringView) {
            return imaging::loadPictureFile(backgroundPath);
        };
    }
    // The callback passes each outcome to progress; the summary's counts feed the result line and
    // the exit status below.
    const batch::RunSummary summary = batch::runBatch(
        plan.jobs, options, g_stopAsked,
        [&](const batch::Job& job, const batch::JobOutcome& outcome) { progress.finished(job, outcome); });
    progress.end();

    // Problems from planning add to the run's failures: 3 problems and 2 failed jobs report 5 rows
    // not made.
    const int failed = summary.failed + static_cast<int>(plan.problems.size());
    QString result = QStringLiteral("生成 %1 张壁纸").arg(summary.made);
    if (failed > 0) {
        result += QStringLiteral("，%1 行没有生成").arg(failed);
    }
    if (summary.notStarted > 0) {
        result += QStringLiteral("；已中断，还有 %1 行没有开始").arg(summary.notStarted);
    }
    print(stderr,
          result +
              QStringLiteral("。保存在 %1\n").arg(QDir::toNativeSeparators(QDir(folder).absolutePath())));
    if (summary.existed > 0) {
        print(stderr, QStringLiteral("已有的文件没有替换；要替换请加 --overwrite。\n"));
    }
    // Status 1 also when the run was stopped with nothing failed, because notStarted is then above
    // zero.
    return failed == 0 && summary.notStarted == 0 ? 0 : 1;
}
