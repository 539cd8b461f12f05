// The fleet of a chain through the real program (`murello-wallpaper fleet`, whole process): 2,000
// display machines' reports, each with a thumbnail of about 15 KB as follow writes it, against a
// 2,000-row sheet with 主机名, 分组 and 营业时间, as the table and as JSON. The time from start to
// exit and the process's peak resident memory; the cases interleaved round by round, min, median
// and max reported.
//
//   cmake --build build --target fleet-bench murello-wallpaper
//   build/bench/fleet-bench build/murello-wallpaper [rounds]
#include "BenchSupport.h"
#include "core/follow/FleetReport.h"
#include "core/follow/FollowedRow.h"
#include "core/sheet/Sheet.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The environment posix_spawn passes to each run, so the program sees the same variables as the
// bench.
extern char** environ;

namespace {

// Machines in the fleet: rows in the sheet, report files written, and the divisor for the average
// report size printed in main.
constexpr int kMachines = 2000;

// The machine number is zero-padded to four digits, so 7 gives "展示机-0007". The same name fills the
// sheet's 主机名 column and names the report file, which ties each report to its row.
QString hostOf(int machine)
{
    return QStringLiteral("展示机-%1").arg(machine, 4, 10, QLatin1Char('0'));
}

// True only when the file opened and every byte was written; a short write counts as a failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A photograph-like thumbnail, 320 pixels wide, at the quality that makes it about 15 KB.
QByteArray thumbnail()
{
    const QImage picture = photographicPicture(QSize(320, 180));
    QByteArray bytes;
    // Steps the JPEG quality down from 95 by 5 until the bytes fit in 15,360. If even quality 15
    // is too large, that last attempt is returned anyway.
    for (int quality = 95; quality > 10; quality -= 5) {
        // Each try starts from empty bytes, so the size check measures only this quality's output.
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", quality);
        if (bytes.size() <= 15 * 1024) {
            break;
        }
    }
    return bytes;
}

// The sheet and every machine's report; one in ten has not drawn the sheet's row yet, one in a
// hundred failed.
bool writeFleet(const QString& sheetPath, const QString& reports)
{
    // Machine n sits in group 门店(n/50), which makes 50 machines a group and 40 groups. Its price
    // is 3999 + n % 1000, so 3999 to 4998.
    QByteArray csv = "类别,主机名,分组,营业时间,系列,型号,处理器,内存,硬盘,显卡,显示器,价格\n";
    for (int machine = 0; machine < kMachines; ++machine) {
        csv += "台式机," + hostOf(machine).toUtf8() + ",门店" + QByteArray::number(machine / 50) +
               ",09:00-21:00,天逸,510S-" + QByteArray::number(machine) +
               ",英特尔 酷睿 i5-13400 十核,16GB DDR5,1TB 固态硬盘,RTX 4060 8GB,23.8 英寸 IPS," +
               QByteArray::number(3999 + machine % 1000) + "\n";
    }
    if (!writeFile(sheetPath, csv) || !QDir().mkpath(reports)) {
        return false;
    }
    // The sheet is read back through the program's own reader, so the row digests come from the
    // sheet as the program parses it.
    const platform::SheetReading sheet = platform::readSheet(sheetPath);
    if (!sheet.sheet) {
        return false;
    }
    const QByteArray picture = thumbnail();
    const QDateTime now = QDateTime::currentDateTime();
    for (int machine = 0; machine < kMachines; ++machine) {
        follow::MachineReport report;
        report.host = hostOf(machine);
        // Row 1 is the header, so machine 0 sits on row 2.
        report.status.row = machine + 2;
        report.status.product = QStringLiteral("天逸 510S-%1").arg(machine);
        report.status.price = QStringLiteral("%1元").arg(3999 + machine % 1000);
        // Machines 0, 10, 20 … carry a digest other than their row's. Every other machine carries
        // its row's own digest.
        report.status.rowDigest =
            machine % 10 == 0 ? QStringLiteral("sha256:0ld") : follow::rowDigest(*sheet.sheet, machine + 2);
        // Machines 1, 101, 201 … report an error, which is 20 of the 2,000.
        report.status.lastError = machine % 100 == 1 ? QStringLiteral("读不到表格“价目表.csv”") : QString();
        report.status.pricesDrawn = {report.status.price};
        report.reportedAt = now;
        report.every = std::chrono::seconds(60);
        // One 1920 x 1080 output per machine, each with the same thumbnail.
        report.pictures = {
            {QStringLiteral("HDMI-1"), QSize(1920, 1080), QString(64, QLatin1Char('a')), picture}};
        report.lastDay = {
            {now, machine + 2, report.status.product, report.status.price, QString(64, QLatin1Char('a'))}};
        // If any single report cannot be written, the whole fleet counts as unwritten.
        if (!writeFile(QDir(reports).filePath(report.host + QStringLiteral(".json")),
                       follow::reportBytes(report))) {
            return false;
        }
    }
    return true;
}

// The status stays -1 when the spawn failed or the child did not exit normally.
struct Outcome {
    double seconds = 0;
    double peakMiB = 0;
    int status = -1;
};

Outcome run(const QString& binary, const std::vector<QByteArray>& arguments)
{
    const QByteArray program = QFile::encodeName(binary);
    // argv[0] is the program path. The list ends with nullptr, as posix_spawn requires.
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.constData()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program's stdout goes to /dev/null, so its table or JSON neither mixes with the bench's
    // table nor adds a terminal's speed to the time.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The clock starts before the spawn, so process creation counts in the time.
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    // posix_spawn does no PATH search, so the binary argument must be a path.
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn gives the default Outcome: 0 s, 0 MiB, status -1.
    if (spawned != 0) {
        return {};
    }
    int status = 0;
    // wait4 blocks until the child exits and fills in its rusage. ru_maxrss is in KiB, so dividing
    // by 1024 gives MiB.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {double(clock.nsecsElapsed()) / 1e9, double(usage.ru_maxrss) / 1024.0,
            WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fleet-bench MURELLO-WALLPAPER [ROUNDS]\n");
        return 2;
    }
    const QString binary = QString::fromLocal8Bit(argv[1]);
    // Rounds default to 5. A value atoi cannot read gives 0 and becomes 1.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir directory;
    const QString sheet = directory.filePath(QStringLiteral("价目表.csv"));
    // Both paths hold non-ASCII names, which go to the program through QFile::encodeName.
    const QString reports = directory.filePath(QStringLiteral("状态"));
    std::printf("writing the sheet and %d reports…\n", kMachines);
    // Flushed before the fork, so the message shows while the reports are written and the child's
    // copy of the buffer is empty.
    std::fflush(stdout);
    // Written by a child of its own: a spawned process's peak memory counts the peak of the process
    // it was spawned from, which must stay small.
    const pid_t writer = ::fork();
    // _exit skips destructors, so the child does not remove the temporary directory the parent
    // still needs.
    if (writer == 0) {
        ::_exit(writeFleet(sheet, reports) ? 0 : 1);
    }
    int writerStatus = 0;
    // Gives up if the fork failed, the wait failed, the child was killed or it exited with a
    // nonzero code.
    if (writer < 0 || ::waitpid(writer, &writerStatus, 0) != writer || !WIFEXITED(writerStatus) ||
        WEXITSTATUS(writerStatus) != 0) {
        std::fprintf(stderr, "the fleet could not be written\n");
        return 1;
    }
    // The average below is the total over kMachines. For example, 30,720,000 bytes gives 15.0 KB.
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(reports).entryInfoList(QDir::Files)) {
        bytes += file.size();
    }
    std::printf("%d reports, %.1f KB each on average\n", kMachines, double(bytes) / kMachines / 1024);
    const QByteArray folder = QFile::encodeName(reports);
    const QByteArray sheetArgument = QFile::encodeName(sheet);
    // The map orders the cases by name, so each round runs "--json, --sheet", then "table,
    // --sheet", then "table, reports alone".
    const std::map<std::string, std::vector<QByteArray>> cases{
        {"table, --sheet", {"fleet", folder, "--sheet", sheetArgument}},
        {"--json, --sheet", {"fleet", folder, "--sheet", sheetArgument, "--json"}},
        {"table, reports alone", {"fleet", folder}},
    };
    std::map<std::string, std::vector<double>> seconds;
    std::map<std::string, std::vector<double>> peaks;
    std::map<std::string, int> statuses;
    // Every round runs each case once, so a slow spell of the machine falls on all cases alike.
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [name, arguments] : cases) {
            const Outcome outcome = run(binary, arguments);
            seconds[name].push_back(outcome.seconds);
            peaks[name].push_back(outcome.peakMiB);
            // Only the last round's exit status is kept and printed.
            statuses[name] = outcome.status;
        }
    }
    std::printf("%-22s %-24s %-24s %s\n", "case", "whole process s", "peak MiB", "exit");
    for (const auto& [name, arguments] : cases) {
        const Spread time = spread(seconds[name]);
        const Spread peak = spread(peaks[name]);
        std::printf("%-22s %5.2f / %5.2f / %5.2f %8.0f / %4.0f / %4.0f %6d\n", name.c_str(), time.min,
                    time.median, time.max, peak.min, peak.median, peak.max, statuses[name]);
    }
    return 0;
}
