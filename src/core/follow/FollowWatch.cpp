#include "core/follow/FollowWatch.h"

#include <QRandomGenerator>

#include "core/backends/BackendLoader.h"
#include "core/backends/SystemCommands.h"
#include "core/backends/Wallpaper.h"
#include "core/backends/WallpaperBackend.h"
#include "core/follow/FileLock.h"
#include "core/sheet/Sheet.h"
#include "core/system/AtomicFile.h"
#include "core/system/LargeBuffers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace follow {

namespace {

constexpr auto kLastGoodSheet = "last-good-sheet";
constexpr auto kLastGoodCatalog = "last-good-catalog.csv";
constexpr qint64 kHardwareEvery = 3600; // seconds between readings of this machine's configuration

// The last good sheet is kept under its own suffix, which tells the reader a workbook from a text
// file.
QString lastGoodPath(const FollowRequest& request, const QString& suffix)
{
    return QDir(request.folder).filePath(QLatin1String(kLastGoodSheet) + QLatin1Char('.') + suffix);
}

} // namespace

std::optional<std::chrono::seconds> readInterval(QStringView text)
{
    static const QRegularExpression grammar(QStringLiteral(R"(^\s*(\d{1,6})\s*([smh])\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = grammar.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const qint64 count = match.capturedView(1).toLongLong();
    const QChar unit = match.capturedView(2).front().toLower();
    const qint64 seconds = count * (unit == u's' ? 1 : unit == u'm' ? 60 : 3600);
    if (seconds < 10 || seconds > 24 * 3600) {
        return std::nullopt;
    }
    return std::chrono::seconds(seconds);
}

std::chrono::seconds defaultInterval(const QString& source)
{
    return isWebSource(source) ? std::chrono::seconds(60) : std::chrono::minutes(5);
}

FollowWatch::FollowWatch(FollowRequest request, std::chrono::seconds every, Backends backends,
                         Screens screens, Clock clock)
    : m_request(std::move(request))
    , m_backends(std::move(backends))
    , m_screens(std::move(screens))
    , m_clock(std::move(clock))
{
    m_request.every = every;
    // To the second: a coarse timer may fire 5 % late, three seconds of a minute's interval.
    m_every.setTimerType(Qt::PreciseTimer);
    m_every.setInterval(every);
    connect(&m_every, &QTimer::timeout, this, [this, every] {
        if (m_every.interval() != int(std::chrono::milliseconds(every).count())) {
            m_every.setInterval(every);
        }
        check(true);
    });
    m_minute.setSingleShot(true);
    m_minute.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_minute, &QTimer::timeout, this, [this] {
        check(false);
        scheduleMinute();
    });
    m_settle.setSingleShot(true);
    m_settle.setInterval(1000);
    connect(&m_settle, &QTimer::timeout, this, [this] { check(true); });
    // A file written in place or put in place by a rename: either way, read it once it is still.
    connect(&m_files, &QFileSystemWatcher::fileChanged, this, [this] { m_settle.start(); });
    connect(&m_files, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
}

FollowWatch::~FollowWatch() = default;

void FollowWatch::start()
{
    // The last good picture and sheet first: a machine never shows less than it showed.
    // Only when the desktop does not show it still: setting the same picture again clears the
    // setting for a moment, and a machine switched off then would come back blank.
    const std::optional<FollowStatus> status = loadStatus(m_request.folder);
    if (const auto backend = status && QFileInfo::exists(status->picture) ? m_backends() : nullptr) {
        const std::optional<QStringList> shown = backend->shownWallpapers();
        const bool showing = shown && !shown->isEmpty() &&
                             std::all_of(shown->begin(), shown->end(), [&](const QString& picture) {
                                 return picture == status->picture || status->pictures.contains(picture);
                             });
        if (!showing && imaging::ApplyWallpaper(status->picture, backend.get())) {
            Q_EMIT said(QStringLiteral("已设回上次的壁纸：第 %1 行，%2，%3")
                            .arg(status->row)
                            .arg(status->product, status->price),
                        false);
        }
    }
    for (const char* const suffix : {"xlsx", "csv"}) {
        QFile lastGood(lastGoodPath(m_request, QLatin1String(suffix)));
        if (lastGood.open(QIODevice::ReadOnly) && lastGood.size() <= platform::kMaxSheetFileBytes) {
            m_sheet = lastGood.readAll();
            m_sheetName = QFileInfo(lastGood.fileName()).fileName();
            m_parsed = platform::readSheetData(m_sheet, m_sheetName, m_request.sheetName).sheet;
            m_sheetVersion = sheetVersion({}, m_sheet); // until the source is read again
            break;
        }
    }
    if (!m_request.catalogSource.isEmpty()) {
        const catalog::LoadedCatalog lastGood =
            catalog::loadCatalog(QDir(m_request.folder).filePath(QLatin1String(kLastGoodCatalog)));
        if (lastGood.own) {
            catalog::setCatalogInForce(lastGood.catalog);
            m_haveCatalog = true;
        }
    }
    watchFile();
    // The first read after this one comes at a moment of this machine's own within the interval:
    // machines switched on together as the shop opens would otherwise ask the server, and draw a
    // change, all in the same second, every interval.
    const auto every = std::chrono::milliseconds(m_every.intervalAsDuration());
    m_every.start(std::chrono::milliseconds(QRandomGenerator::global()->bounded(qint64(every.count())) + 1));
    scheduleMinute();
    check(true);
}

void FollowWatch::watchFile()
{
    for (const QString& source : {m_request.source, m_request.catalogSource}) {
        if (source.isEmpty() || isWebSource(source)) {
            continue;
        }
        const QString directory = QFileInfo(source).absolutePath();
        if (!m_files.directories().contains(directory)) {
            m_files.addPath(directory);
        }
        if (QFileInfo::exists(source) && !m_files.files().contains(source)) {
            m_files.addPath(source); // dropped by the watcher when the file is replaced
        }
    }
}

bool FollowWatch::readCatalog(const std::function<void(const QString&)>& fail)
{
    if (!m_haveCatalog) {
        m_catalogValidators = {}; // nothing kept that a "not modified" could stand for
    }
    const SourceRead source = follow::readSource(m_request.catalogSource, m_catalogValidators);
    if (source.kind == SourceRead::Kind::Unchanged) {
        return true;
    }
    const CatalogRead read = readCatalogSource(source, displaySource(m_request.catalogSource));
    if (!read.catalog) {
        m_catalogValidators = {};
        fail(m_haveCatalog ? read.problem + QStringLiteral("；仍用上次读到的型号库") : read.problem);
        return m_haveCatalog;
    }
    if (!m_haveCatalog || *read.catalog != *catalog::catalogInForce()) {
        catalog::setCatalogInForce(*read.catalog);
        // Kept for a login while the source cannot be read.
        QDir().mkpath(m_request.folder);
        catalog::saveCatalog(QDir(m_request.folder).filePath(QLatin1String(kLastGoodCatalog)), *read.catalog);
    }
    m_haveCatalog = true;
    return true;
}

void FollowWatch::scheduleMinute()
{
    if (m_minuteTick.count() > 0) {
        m_minute.start(m_minuteTick);
        return;
    }
    // Just past the next minute, when a promotion's start or end takes effect.
    const QDateTime now = m_clock();
    const qint64 intoMinute = now.time().second() * 1000 + now.time().msec();
    m_minute.start(int(60'000 - intoMinute + 500));
}

void FollowWatch::setMinuteTick(std::chrono::milliseconds tick)
{
    m_minuteTick = tick;
    if (m_minute.isActive()) {
        scheduleMinute();
    }
}

void FollowWatch::check(bool readSource)
{
    // One check at a time. A slow fetch waits in an event loop of its own, where the timers and the
    // screens still call: what they ask for is run once this check is over, and only once.
    if (m_checking) {
        m_checkAgain = true;
        m_readAgain = m_readAgain || readSource;
        return;
    }
    m_checking = true;
    checkOnce(readSource);
    while (m_checkAgain) {
        const bool read = m_readAgain;
        m_checkAgain = false;
        m_readAgain = false;
        checkOnce(read);
    }
    m_checking = false;
}

void FollowWatch::checkOnce(bool readSource)
{
    watchFile();
    if (m_request.matching != Matching::Off && m_readHardware) {
        const QDateTime now = m_clock();
        // A clock put back reads it again too, once.
        if (!m_hardwareReadAt.isValid() || std::abs(m_hardwareReadAt.secsTo(now)) >= kHardwareEvery) {
            m_request.hardware = m_readHardware();
            m_hardwareReadAt = now;
            platform::returnFreeMemory(); // the PCI ID list read for the names: a watch runs for weeks
        }
    }
    FollowRequest request = m_request;
    // What the reads found wrong, said once the status is at hand.
    QStringList problems;
    const auto fail = [&problems](const QString& why) {
        problems << why;
    };
    bool sourceRead = false;
    bool drawable = true;
    if (readSource && !m_request.catalogSource.isEmpty() && !readCatalog(fail)) {
        drawable = false; // no selling points are drawn but the shop's
    }
    if (readSource && drawable) {
        if (!m_parsed) {
            m_validators = {}; // nothing kept that a "not modified" could stand for
        }
        const SourceRead source = follow::readSource(request.source, m_validators);
        QString problem = source.error;
        if (source.kind == SourceRead::Kind::Unchanged) {
            sourceRead = true;
        } else if (source.kind == SourceRead::Kind::Read) {
            const platform::SheetReading reading =
                platform::readSheetData(source.bytes, source.fileName, request.sheetName);
            if (!reading.sheet) {
                problem = reading.error;
                m_validators = {}; // asked for whole next time
            } else {
                sourceRead = true;
                m_sheetVersion = source.version;
                if (source.bytes != m_sheet) {
                    m_sheet = source.bytes;
                    m_sheetName = source.fileName;
                    m_parsed = reading.sheet;
                    // Kept for a login while the source cannot be read.
                    const QString suffix =
                        QFileInfo(source.fileName).suffix().toLower() == QLatin1String("xlsx")
                            ? QStringLiteral("xlsx")
                            : QStringLiteral("csv");
                    QDir().mkpath(request.folder);
                    QFile::remove(lastGoodPath(request, suffix == QLatin1String("xlsx")
                                                            ? QStringLiteral("csv")
                                                            : QStringLiteral("xlsx")));
                    imaging::writeFileAtomically(lastGoodPath(request, suffix), source.bytes);
                }
            }
        }
        if (!problem.isEmpty()) {
            fail(!m_parsed ? problem : problem + QStringLiteral("；仍用上次读到的表格"));
        }
    }
    // The time of the drawing and the status are taken after the reads, however long they took;
    // the rest is done under the lock that every run holds while it draws, sets and clears away.
    request.at = m_clock();
    request.monitors = m_screens();
    request.screen = wallpaperSizeFor(largestMonitor(request.monitors));
    FileLock lock(drawingLockPath(request.folder));
    const bool locked = lock.lock(kDrawingLockWait);
    FollowStatus status = loadStatus(request.folder).value_or(FollowStatus());
    status.source = displaySource(request.source);
    const auto say = [&](const QString& why) {
        const FollowOutcome outcome = failed(request, status, why);
        if (why != m_lastProblem) { // said once, not at every minute
            Q_EMIT said(outcome.message, true);
        }
        m_lastProblem = why;
    };
    if (!locked) {
        return say(drawingLockProblem(lock));
    }
    for (const QString& problem : std::as_const(problems)) {
        say(problem);
    }
    if (!drawable || !m_parsed) {
        return;
    }
    RowReading row = readRow(*m_parsed, request);
    row.sheetVersion = m_sheetVersion;
    if (!row.job) {
        status.mismatch.clear();
        return say(row.problem);
    }
    const QString mismatch = configurationMismatch(*row.job, request);
    const bool mismatchChanged = mismatch != status.mismatch;
    status.mismatch = mismatch;
    if (request.matching == Matching::Strict && !mismatch.isEmpty()) {
        return say(strictMismatchProblem(mismatch)); // the last good picture stays
    }
    // Only what would look otherwise is drawn again; a good read still ends a run of failures.
    const std::shared_ptr<const catalog::Catalog> models = catalog::catalogInForce();
    if (m_shownJob == row.job && m_shownMonitors == request.monitors && m_shownCatalog &&
        *m_shownCatalog == *models) {
        // Put back first, so that the report says what the desktop shows after it.
        std::optional<QStringList> shown;
        if (m_restoring) {
            shown = restore(status);
        }
        if (sourceRead) {
            status.lastRead = request.at;
            status.lastError.clear();
            status.errorSince = QDateTime();
            // The picture shown is the one this version of the sheet draws.
            status.sheetVersion = row.sheetVersion;
            status.rowDigest = row.rowDigest;
            // Asked what the desktop shows only for a report, and only once a check.
            if (!request.reportFolder.isEmpty() && !m_restoring) {
                const auto backend = m_backends();
                shown = backend ? backend->shownWallpapers() : std::nullopt;
            }
            keepStatus(request, status, shown); // the shop's list sees it is alive
            m_lastProblem.clear();
        } else if (mismatchChanged) {
            keepStatus(request, status);
        }
        if (mismatchChanged && !mismatch.isEmpty()) {
            Q_EMIT said(mismatch, false); // the hardware read again differs from the row shown
        }
        return;
    }
    const auto backend = m_backends();
    const FollowOutcome outcome = showRow(*row.job, request, backend.get(), status, row);
    if (!outcome.shown) {
        // Tried again at the next minute; said once.
        if (outcome.message != m_lastProblem) {
            Q_EMIT said(outcome.message, true);
        }
        m_lastProblem = outcome.message;
        return;
    }
    m_shownJob = row.job;
    m_shownMonitors = request.monitors;
    m_shownCatalog = models;
    m_shownPictures = outcome.set;
    m_lastProblem.clear();
    Q_EMIT said(mismatch.isEmpty() ? outcome.message : outcome.message + QLatin1Char('\n') + mismatch, false);
}

std::optional<QStringList> FollowWatch::restore(const FollowStatus& status)
{
    if (m_shownPictures.empty()) {
        return std::nullopt;
    }
    const auto backend = m_backends();
    if (!backend) {
        return std::nullopt;
    }
    // Only a desktop that says what it shows can be found changed.
    const std::optional<QStringList> shown = backend->shownWallpapers();
    if (!shown) {
        return std::nullopt;
    }
    const bool ours = std::all_of(shown->begin(), shown->end(), [&](const QString& picture) {
        return std::any_of(m_shownPictures.begin(), m_shownPictures.end(),
                           [&](const platform::MonitorPicture& set) { return set.path == picture; });
    });
    if (ours) {
        return shown;
    }
    for (const platform::MonitorPicture& picture : m_shownPictures) {
        if (!QFileInfo::exists(picture.path)) {
            return shown; // drawn again at the next change instead
        }
    }
    if (!setPictures(m_shownPictures, backend.get())) {
        const QString problem = QStringLiteral("壁纸被换成了别的，没能换回：") + backend->failureReason();
        if (problem != m_lastProblem) { // tried again at every check, said once
            Q_EMIT said(problem, true);
        }
        m_lastProblem = problem;
        return shown;
    }
    if (backend->hasLockScreen()) {
        backend->setLockScreen(m_shownPictures.front().path);
    }
    Q_EMIT said(QStringLiteral("壁纸被换成了别的，已换回：第 %1 行，%2，%3")
                    .arg(status.row)
                    .arg(status.product, status.price),
                false);
    QStringList set;
    for (const platform::MonitorPicture& picture : m_shownPictures) {
        set << picture.path;
    }
    return set;
}

FollowWatch::Backends sessionBackends(const QProcessEnvironment& session)
{
    return [session]() -> std::shared_ptr<platform::WallpaperBackend> {
        // The backend runs its tools through these commands: both live as long as it is used.
        struct Held {
            platform::ProcessCommands commands;
            std::unique_ptr<platform::WallpaperBackend> backend;
        };
        auto held = std::make_shared<Held>();
        QString error;
        held->backend = platform::sessionWallpaperBackend(session, held->commands, &error);
        if (!held->backend) {
            return {};
        }
        platform::WallpaperBackend* const backend = held->backend.get();
        return {std::move(held), backend};
    };
}

} // namespace follow
