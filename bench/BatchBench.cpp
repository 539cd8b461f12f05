// The batch against the window's Generate: 100 desktop JPEGs and 100 notebook PNGs from generated
// sheets, made by the real program (`murello-wallpaper batch`, whole process) with one job and with
// two, interleaved round by round with in-process Generates of the same rows. Reports per-wallpaper
// times (min, median, max over the rounds), the throughput of two jobs against one, and the batch
// process's resident memory at row 10 and row 100 and its peak.
//
//   cmake --build build --target batch-bench murello-wallpaper
//   QT_QPA_PLATFORM=offscreen build/bench/batch-bench build/murello-wallpaper [rounds]
#include "BenchSupport.h"
#include "core/batch/Plan.h"
#include "core/batch/Run.h"
#include "core/batch/TemplateSheet.h"
#include "core/sheet/Csv.h"
#include "core/wallpaper/Composer.h"
#include "core/wallpaper/OutputFlow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn so the child inherits this process's environment, QT_QPA_PLATFORM
// included.
extern char** environ;

namespace {

// Rows per sheet; it is also the number of "→" lines runBatchProcess expects, and the line at
// which it samples "row 100".
constexpr int kRows = 100;

// Builds CSV text: a header row, then kRows rows that differ from one another. The model or
// product name carries the row number and the price rises with it. The wallpaper column cycles 1–6
// for desktops and 1–8 for notebooks, and the notebook 型号 cycles through list numbers 1–55.
QString sheetText(Page page)
{
    QList<QStringList> rows;
    if (page == Page::Desktop) {
        rows << QStringList{QStringLiteral("类别"),   QStringLiteral("系列"),   QStringLiteral("型号"),
                            QStringLiteral("处理器"), QStringLiteral("内存"),   QStringLiteral("硬盘"),
                            QStringLiteral("显卡"),   QStringLiteral("显示器"), QStringLiteral("操作系统"),
                            QStringLiteral("价格"),   QStringLiteral("壁纸")};
        for (int row = 0; row < kRows; ++row) {
            rows << QStringList{QStringLiteral("台式机"),
                                QStringLiteral("天逸"),
                                QStringLiteral("510S %1").arg(row),
                                QStringLiteral("英特尔 酷睿 i5-13400 十核"),
                                QStringLiteral("16GB DDR5"),
                                QStringLiteral("1TB 固态硬盘"),
                                QStringLiteral("RTX 4060 8GB"),
                                QStringLiteral("23.8 英寸 IPS"),
                                QStringLiteral("Windows 11 家庭版"),
                                QString::number(3999 + row * 10),
                                QString::number(row % 6 + 1)};
        }
    } else {
        rows << QStringList{QStringLiteral("类别"),     QStringLiteral("型号"), QStringLiteral("产品名称"),
                            QStringLiteral("推荐价格"), QStringLiteral("CPU"),  QStringLiteral("显示器"),
                            QStringLiteral("显卡"),     QStringLiteral("硬盘"), QStringLiteral("内存"),
                            QStringLiteral("操作系统"), QStringLiteral("壁纸")};
        for (int row = 0; row < kRows; ++row) {
            rows << QStringList{QStringLiteral("笔记本"),
                                QString::number(row % 55 + 1),
                                QStringLiteral("Murello 轻风 %1").arg(row),
                                QStringLiteral("%1.5").arg(4999 + row),
                                QStringLiteral("酷睿 Ultra 5 125H"),
                                QStringLiteral("14 英寸 2.8K"),
                                QStringLiteral("锐炬 Arc"),
                                QStringLiteral("1TB 固态硬盘"),
                                QStringLiteral("32GB LPDDR5X"),
                                QStringLiteral("Windows 11 家庭版"),
                                QString::number(row % 8 + 1)};
        }
    }
    QString text;
    for (const QStringList& row : rows) {
        // csvLine turns one row into one CSV line; each gets its own '\n'.
        text += platform::csvLine(row) + QLatin1Char('\n');
    }
    return text;
}

// Milliseconds per wallpaper for the window's Generate of every row, one after the other.
double inProcessGenerate(const QList<batch::Job>& jobs, imaging::FileType format, const QString& folder)
{
    QuietServices services;
    services.path = QDir(folder).filePath(QStringLiteral("generate"));
    services.type = static_cast<int>(format) + 1;
    QElapsedTimer timer;
    timer.start();
    // Each job becomes the record the window would fill and is rendered with that page's render
    // call, one after another on this thread.
    for (const batch::Job& job : jobs) {
        if (job.page == Page::Desktop) {
            const DesktopWallpaperInfo info = desktopRecord(job.desktop);
            RenderDesktopWallpaper(services, &info, QString());
        } else {
            NotebookWallpaperInfo info = notebookRecord(job.notebook);
            RenderNotebookWallpaper(services, &info, QString());
        }
    }
    // Nanoseconds to milliseconds per job: 2.5e9 ns over 100 jobs gives 25 ms.
    return double(timer.nsecsElapsed()) / 1e6 / double(jobs.size());
}

// Reads /proc/<pid>/status and returns the number after field, in the kB the file uses, or -1. The
// field includes its colon: "VmRSS:\t 123456 kB" gives 123456.
long residentKilobytes(pid_t pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toLong();
        }
    }
    return -1;
}

// All zero when the pipe or the spawn fails; an RSS value is -1 when the status file could not be
// read.
struct ProcessRun {
    double msPerWallpaper = 0;
    long rssAt10 = 0;  // KiB
    long rssAt100 = 0; // KiB
    long peak = 0;     // KiB
};

// The real program's batch, whole process; its progress lines (one per file) mark rows 10 and 100.
ProcessRun runBatchProcess(const QString& binary, const QString& sheet, const QString& folder,
                           const char* format, int jobs)
{
    // Emptied first so files left from the last run are not kept as already existing, and every
    // row is written again.
    QDir(folder).removeRecursively();
    const QByteArray program = QFile::encodeName(binary);
    const QByteArray sheetPath = QFile::encodeName(sheet);
    const QByteArray out = QFile::encodeName(folder);
    const QByteArray jobCount = QByteArray::number(jobs);
    // posix_spawn takes char*; the QByteArrays keep the strings alive past the spawn, and the
    // trailing nullptr ends the list.
    std::vector<char*> argv{const_cast<char*>(program.constData()),
                            const_cast<char*>("batch"),
                            const_cast<char*>(sheetPath.constData()),
                            const_cast<char*>("--out"),
                            const_cast<char*>(out.constData()),
                            const_cast<char*>("--format"),
                            const_cast<char*>(format),
                            const_cast<char*>("--jobs"),
                            const_cast<char*>(jobCount.constData()),
                            nullptr};
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stderr becomes the pipe's write end, and the child drops its copy of the read
    // end.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // Started before the spawn, so the time includes process start-up and exit; it is divided by
    // kRows below.
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    // Right after the spawn the parent closes its write end, so read returns 0 once the child, the
    // last writer, exits.
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    ProcessRun run;
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return run;
    }
    QByteArray pending;
    int files = 0;
    char buffer[4096];
    // Reads until end of file and keeps any incomplete line in pending. Only lines containing "→"
    // count: they are ProgressReport's per-file lines, the form used because a pipe is not a
    // terminal.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            if (!pending.left(end).contains("→")) {
                continue;
            }
            ++files;
            // Sampled while the child is still running, at the 10th and the kRows-th file line.
            if (files == 10) {
                run.rssAt10 = residentKilobytes(pid, "VmRSS:");
            } else if (files == kRows) {
                run.rssAt100 = residentKilobytes(pid, "VmRSS:");
            }
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.msPerWallpaper = double(timer.nsecsElapsed()) / 1e6 / kRows;
    // ru_maxrss from wait4 is the child's peak resident size, in kilobytes on Linux.
    run.peak = usage.ru_maxrss;
    // A short or failed run is reported but still returned, so its figures appear in the table.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || files != kRows) {
        std::fprintf(stderr, "the batch did not make every file (%d of %d)\n", files, kRows);
    }
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    const QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: batch-bench path/to/murello-wallpaper [rounds]\n");
        return 2;
    }
    const QString binary = QString::fromLocal8Bit(argv[1]);
    // A non-numeric count gives 0 from atoi and is raised to 1; without the argument there are 5
    // rounds.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // Sheets and output live here, and the directory and its contents are removed when main
    // returns.
    QTemporaryDir work;

    struct Case {
        const char* name;
        Page page;
        imaging::FileType format;
        const char* formatName;
    };
    const Case cases[] = {{"desktop JPEG", Page::Desktop, imaging::FileType::Jpeg, "jpg"},
                          {"notebook PNG", Page::Notebook, imaging::FileType::Png, "png"}};
    std::printf("%d rows per sheet, %d rounds, interleaved; ms per wallpaper (min / median / max)\n\n", kRows,
                rounds);
    std::printf("| case | in-process Generate | batch --jobs 1 | batch --jobs 2 | jobs 1 / Generate | jobs 2 "
                "speed-up | RSS row 10 / row 100 / peak, jobs 1 | the same, jobs 2 "
                "|\n|---|---|---|---|---|---|---|---|\n");
    for (const Case& item : cases) {
        const QString sheet = work.filePath(QString::fromLatin1(item.formatName) + QStringLiteral(".csv"));
        QFile file(sheet);
        // Written as UTF-8, one of the encodings the batch accepts.
        if (!file.open(QIODevice::WriteOnly) || file.write(sheetText(item.page).toUtf8()) < 0) {
            return 1;
        }
        file.close();
        // Planned from the same file the batch process reads, so Generate renders the same rows.
        const batch::Plan plan = batch::planBatch(*platform::readSheet(sheet).sheet, item.format);
        const QString folder = work.filePath(QStringLiteral("out"));
        QDir().mkpath(folder);
        // Six jobs are rendered once and their time discarded before any measured round.
        inProcessGenerate(plan.jobs.mid(0, 6), item.format, folder); // warm up fonts and plugins

        std::vector<double> generate, one, two, ratio, speedUp;
        ProcessRun lastOne, lastTwo;
        // Each round runs Generate, then one job, then two, so any drift over the run affects all
        // three alike.
        for (int round = 0; round < rounds; ++round) {
            const double g = inProcessGenerate(plan.jobs, item.format, folder);
            lastOne = runBatchProcess(binary, sheet, folder, item.formatName, 1);
            lastTwo = runBatchProcess(binary, sheet, folder, item.formatName, 2);
            generate.push_back(g);
            one.push_back(lastOne.msPerWallpaper);
            two.push_back(lastTwo.msPerWallpaper);
            // ratio above 1 means the batch is slower per wallpaper than Generate; speedUp is one
            // job's time over two jobs', for example 40 / 25 = 1.6.
            ratio.push_back(lastOne.msPerWallpaper / g);
            speedUp.push_back(lastOne.msPerWallpaper / lastTwo.msPerWallpaper);
        }
        const auto show = [](const Spread& s) {
            return QString::asprintf("%.1f / %.1f / %.1f", s.min, s.median, s.max);
        };
        const auto showRatio = [](const Spread& s) {
            return QString::asprintf("%.2f / %.2f / %.2f", s.min, s.median, s.max);
        };
        // Only the last round's runs are shown; KiB / 1024 gives MiB.
        const auto memory = [](const ProcessRun& run) {
            return QString::asprintf("%.0f / %.0f / %.0f MiB", run.rssAt10 / 1024.0, run.rssAt100 / 1024.0,
                                     run.peak / 1024.0);
        };
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", item.name,
                    qPrintable(show(spread(generate))), qPrintable(show(spread(one))),
                    qPrintable(show(spread(two))), qPrintable(showRatio(spread(ratio))),
                    qPrintable(showRatio(spread(speedUp))), qPrintable(memory(lastOne)),
                    qPrintable(memory(lastTwo)));
        std::fflush(stdout);
    }
    return 0;
}
