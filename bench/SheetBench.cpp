// Large and hostile sheets through the real program (`murello-wallpaper batch`, whole process): the
// time until its first wallpaper is written (the sheet read, checked and named) or until it refuses
// the sheet, and the process's peak resident memory. Each case is run several times, the cases
// interleaved round by round; min, median and max are reported.
//
//   cmake --build build --target sheet-bench murello-wallpaper
//   build/bench/sheet-bench build/murello-wallpaper [rounds]
#include "BenchSupport.h"
#include "tools/WorkbookParts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <zip.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// With sameName every row's model is "510S"; otherwise row r gets "510S-r". The price is 3999 + r
// % 1000.
QByteArray desktopRow(int row, bool sameName)
{
    return "台式机,天逸," + (sameName ? QByteArray("510S") : "510S-" + QByteArray::number(row)) +
           ",英特尔 酷睿 i5-13400 十核,16GB DDR5,1TB 固态硬盘,RTX 4060 8GB,23.8 英寸 IPS,Windows 11 家庭版," +
           QByteArray::number(3999 + row % 1000) + "\n";
}

// writeWorkbook also compares lines with this header to tell the header from data rows.
const QByteArray kHeader = "类别,系列,型号,处理器,内存,硬盘,显卡,显示器,操作系统,价格\n";

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// csvOf(99999, …) gives the header plus 99,999 rows, which is 100,000 lines.
QByteArray csvOf(int rows, bool sameName)
{
    QByteArray text = kHeader;
    for (int row = 0; row < rows; ++row) {
        text += desktopRow(row, sameName);
    }
    return text;
}

// The same rows as a workbook of inline texts and numbers, as scripts write it.
bool writeWorkbook(const QString& path, int rows)
{
    std::string sheet = R"(<?xml version="1.0" encoding="UTF-8"?><worksheet )"
                        R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    // A cell stored as an inline string, holding its text directly rather than pointing into a
    // shared string table.
    const auto cell = [](const QByteArray& text) {
        return "<c t=\"inlineStr\"><is><t>" + text.toStdString() + "</t></is></c>";
    };
    // Each line is trimmed of its newline and split on commas. In data rows the last cell, the
    // price, is written as a number cell; every other cell is inline text.
    const auto addRow = [&](const QByteArray& line) {
        sheet += "<row>";
        const QList<QByteArray> cells = line.trimmed().split(',');
        for (qsizetype at = 0; at < cells.size(); ++at) {
            sheet += at == cells.size() - 1 && line != kHeader
                         ? "<c><v>" + cells[at].toStdString() + "</v></c>"
                         : cell(cells[at]);
        }
        sheet += "</row>";
    };
    addRow(kHeader);
    for (int row = 0; row < rows; ++row) {
        addRow(desktopRow(row, false));
    }
    sheet += "</sheetData></worksheet>";
    // The workbook and relationship parts come from samples, so only the worksheet varies with the
    // row count.
    const std::string book = samples::kWorkbookXml;
    const std::string links = samples::kWorkbookLinks;
    int error = 0;
    // ZIP_TRUNCATE replaces any existing file at the path.
    zip_t* const archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return false;
    }
    for (const auto& [name, content] :
         {std::pair{"xl/workbook.xml", &book}, std::pair{"xl/_rels/workbook.xml.rels", &links},
          std::pair{"xl/worksheets/sheet1.xml", static_cast<const std::string*>(&sheet)}}) {
        // With freep 0, libzip reads these buffers without owning them, and the data is written
        // only at zip_close. book, links and sheet therefore stay alive until then.
        zip_source_t* const source = zip_source_buffer(archive, content->data(), content->size(), 0);
        if (source == nullptr || zip_file_add(archive, name, source, 0) < 0) {
            // zip_discard closes the archive without writing it.
            zip_discard(archive);
            return false;
        }
    }
    // The result of zip_close decides success, since the archive is written there.
    return zip_close(archive) == 0;
}

struct Outcome {
    double seconds = 0; // to the first file, or to the end
    double peakMiB = 0;
    // Stays false when the process ended before any PNG appeared, which the table reports as a
    // refusal.
    bool madeAFile = false;
};

// Runs the batch on sheet into a fresh folder until its first file appears (then stops it) or it
// ends.
Outcome runUntilFirstFile(const QString& binary, const QString& sheet, const QString& folder)
{
    // The output folder is emptied first, so a PNG from an earlier run cannot count as this run's
    // first file.
    QDir(folder).removeRecursively();
    const QByteArray program = QFile::encodeName(binary);
    const QByteArray sheetArgument = QFile::encodeName(sheet);
    const QByteArray out = QFile::encodeName(folder);
    std::vector<char*> argv{const_cast<char*>(program.constData()),
                            const_cast<char*>("batch"),
                            const_cast<char*>(sheetArgument.constData()),
                            const_cast<char*>("--out"),
                            const_cast<char*>(out.constData()),
                            const_cast<char*>("--jobs"),
                            const_cast<char*>("1"),
                            nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stderr goes to /dev/null here, so the program's complaints about hostile sheets do not flood
    // the bench's output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return {};
    }
    Outcome outcome;
    int status = 0;
    rusage usage{};
    // Polls every 2 ms, so times carry up to about 2 ms of polling delay plus the cost of listing
    // the folder.
    for (;;) {
        // With WNOHANG, wait4 returns the pid only once the process has exited. The exit is
        // checked before the folder.
        if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
            outcome.seconds = double(clock.nsecsElapsed()) / 1e9;
            break;
        }
        // Any *.png in the folder counts as the first file, even one still being written.
        if (!QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty()) {
            outcome.seconds = double(clock.nsecsElapsed()) / 1e9;
            // The process is killed at once and then reaped, so its rusage holds the peak up to
            // that moment.
            outcome.madeAFile = true;
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        QThread::usleep(2000);
    }
    // If the process is still running, no rusage was filled in yet; here it has been reaped on
    // every path.
    outcome.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return outcome;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: sheet-bench MURELLO-WALLPAPER [ROUNDS]\n");
        return 2;
    }
    const QString binary = QString::fromLocal8Bit(argv[1]);
    // Rounds default to 5. A value atoi cannot read gives 0 and becomes 1.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir directory;
    const auto file = [&](const char* name) {
        return directory.filePath(QString::fromLatin1(name));
    };
    std::printf("writing the sheets…\n");
    // Flushed before the fork, so the message shows while the sheets are written.
    std::fflush(stdout);
    // Written by a child of its own: a spawned process's peak memory counts the peak of the process
    // it was spawned from, which must stay small.
    const pid_t writer = ::fork();
    if (writer == 0) {
        // 20 << 20 is 20,971,520 bytes. One sheet holds a single cell followed by that many
        // commas. The other holds that many newlines before one data row.
        const bool written =
            writeFile(file("rows-100k.csv"), csvOf(99999, false)) &&
            writeFile(file("same-name-100k.csv"), csvOf(99999, true)) &&
            writeWorkbook(file("rows-100k.xlsx"), 99999) && writeWorkbook(file("rows-500k.xlsx"), 500000) &&
            writeFile(file("separators-20mb.csv"), kHeader + "台式机" + QByteArray(20 << 20, ',')) &&
            writeFile(file("blank-lines-20mb.csv"),
                      kHeader + QByteArray(20 << 20, '\n') + desktopRow(1, false));
        ::_exit(written ? 0 : 1);
    }
    int writerStatus = 0;
    // Gives up if the fork failed, the wait failed, the child was killed or it exited with a
    // nonzero code.
    if (writer < 0 || ::waitpid(writer, &writerStatus, 0) != writer || !WIFEXITED(writerStatus) ||
        WEXITSTATUS(writerStatus) != 0) {
        std::fprintf(stderr, "the sheets could not be written\n");
        return 1;
    }
    // Each round runs the sheets in this order, so a slow spell of the machine falls on all of
    // them alike.
    const std::vector<const char*> cases{"rows-100k.csv",  "same-name-100k.csv",  "rows-100k.xlsx",
                                         "rows-500k.xlsx", "separators-20mb.csv", "blank-lines-20mb.csv"};
    std::map<std::string, std::vector<double>> seconds;
    std::map<std::string, std::vector<double>> peaks;
    // Only the last round's outcome is kept for the "(file)" or "(refused)" mark.
    std::map<std::string, bool> made;
    for (int round = 0; round < rounds; ++round) {
        for (const char* name : cases) {
            const Outcome outcome =
                runUntilFirstFile(binary, file(name), directory.filePath(QStringLiteral("out")));
            seconds[name].push_back(outcome.seconds);
            peaks[name].push_back(outcome.peakMiB);
            made[name] = outcome.madeAFile;
        }
    }
    std::printf("%-22s %8s %-26s %-26s\n", "sheet", "size MB", "to first file or refusal s", "peak MiB");
    for (const char* name : cases) {
        const Spread time = spread(seconds[name]);
        const Spread peak = spread(peaks[name]);
        // The size column is the file's bytes over 2^20, so a 20 << 20 file reads as 20.0 plus its
        // header.
        std::printf("%-22s %8.1f %5.2f / %5.2f / %5.2f %-8s %6.0f / %6.0f / %6.0f\n", name,
                    double(QFileInfo(file(name)).size()) / (1 << 20), time.min, time.median, time.max,
                    made[name] ? "(file)" : "(refused)", peak.min, peak.median, peak.max);
    }
    return 0;
}
