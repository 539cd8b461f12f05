/*
 * Handles the fleet command's publishing: writing the HTML page, sending alerts to a chat webhook
 * while remembering which state changes were already sent, and the watch loop. read checks the
 * options once and works out the memory file's path. publish then runs once per round: it writes
 * the page atomically, loads the alert memory, records the view's changes, posts whatever is
 * unsent, and saves the memory again. watch installs the SIGINT/SIGTERM handlers and alternates
 * rounds with an interruptible sleep. g_stopAsked is the only state shared between the signal
 * handler and the loop.
 */
#include "cli/FleetPublishing.h"

#include "cli/Print.h"
#include "core/fleet/FleetPage.h"
#include "core/follow/FollowWatch.h"
#include "core/system/AtomicFile.h"
#include "core/system/UnfinishedFiles.h"
#include "core/wallpaper/OutputFlow.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace {

using cli::print;

// This flag is the only thing the signal handler touches. The static_assert guarantees the atomic
// needs no lock, which is what lets a handler store to it.
std::atomic<bool> g_stopAsked = false;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void askFleetToStop(int)
{
    g_stopAsked.store(true);
}

void stopOnSignals()
{
    // SA_RESTART makes system calls interrupted by the first signal resume. SA_RESETHAND puts back
    // the default action after it, so a second signal terminates the process.
    struct sigaction action {};
    action.sa_handler = &askFleetToStop;
    // A second one ends the program at once: the page and the memory are written whole or not at
    // all. The sleep between rounds is cut short by a signal all the same.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    // No other signals are blocked while the handler runs.
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Sleeps for duration or until a stop is asked. A signal cuts the sleep short; the pieces bound how
// long one that came just before a piece began goes unnoticed.
void sleepUnlessStopped(std::chrono::seconds duration)
{
    using namespace std::chrono;
    // A steady clock is used so that a change to the wall clock neither lengthens nor shortens the
    // sleep.
    const auto end = steady_clock::now() + duration;
    while (!g_stopAsked.load()) {
        const auto left = end - steady_clock::now();
        if (left <= steady_clock::duration::zero()) {
            return;
        }
        // The sleep is taken in pieces of at most 500 ms, so a one-minute interval becomes up to
        // 120 checks of the flag.
        const auto piece = std::min<steady_clock::duration>(left, milliseconds(500));
        // The piece is split into whole seconds and the remaining nanoseconds for timespec. For
        // example, 500 ms becomes 0 seconds and 500000000 nanoseconds.
        const auto whole = duration_cast<seconds>(piece);
        timespec wait{static_cast<time_t>(whole.count()),
                      static_cast<long>(duration_cast<nanoseconds>(piece - whole).count())};
        // A signal makes nanosleep return early. Its result is ignored because the loop condition
        // checks the flag anyway.
        nanosleep(&wait, nullptr);
    }
}

// The robot a webhook's address is of, where its form says so.
fleet::AlertFormat formatFor(const QUrl& url)
{
    // The host is lowercased, and a subdomain must be preceded by a dot. So oapi.dingtalk.com
    // selects DingTalk, while notdingtalk.com falls through to WeCom.
    const QString host = url.host().toLower();
    return host == QLatin1String("dingtalk.com") || host.endsWith(QLatin1String(".dingtalk.com"))
               ? fleet::AlertFormat::DingTalk
               : fleet::AlertFormat::WeCom;
}

} // namespace

namespace cli {

void FleetPublishing::describe(QCommandLineParser& parser) const
{
    parser.addOptions(
        {m_htmlOption, m_notifyOption, m_formatOption, m_stateOption, m_watchOption, m_everyOption});
}

// Returns the first problem found, as a usage message. An empty result means the options can run.
QString FleetPublishing::read(const QCommandLineParser& parser, const QString& source)
{
    if (parser.isSet(m_htmlOption)) {
        m_html = parser.value(m_htmlOption);
        if (m_html.isEmpty()) {
            return QStringLiteral("--html 要写网页文件的路径。");
        }
    }
    if (parser.isSet(m_notifyOption)) {
        m_notify = QUrl(parser.value(m_notifyOption), QUrl::StrictMode);
        const QString scheme = m_notify.scheme().toLower();
        // The URL must be valid, use http or https, and have a host.
        if (!m_notify.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            m_notify.host().isEmpty()) {
            return QStringLiteral("--notify 要写 http:// 或 https:// 开头的群机器人地址。");
        }
        // The format is guessed from the host first. An explicit --notify-format, handled below,
        // replaces the guess.
        m_format = formatFor(m_notify);
    } else if (parser.isSet(m_formatOption) || parser.isSet(m_stateOption)) {
        return QStringLiteral("--notify-format 和 --notify-state 要与 --notify 一起用。");
    }
    if (parser.isSet(m_formatOption)) {
        const std::optional<fleet::AlertFormat> format = fleet::readAlertFormat(parser.value(m_formatOption));
        if (!format) {
            return QStringLiteral("--notify-format 要写 wecom、dingtalk 或 json。");
        }
        m_format = *format;
    }
    if (parser.isSet(m_stateOption)) {
        m_memory = parser.value(m_stateOption);
    } else if (!m_notify.isEmpty()) {
        // Not beside the page: the page's folder is what a web server or the share shows everyone.
        // One for each place and robot, so that two fleets never take each other's changes as told.
        const QString data = platform::dataFolder();
        if (data.isEmpty()) {
            return QStringLiteral("没有用户数据文件夹记下提醒：请用 --notify-state 指定文件。");
        }
        // The absolute report location and the fully encoded webhook URL, separated by a newline,
        // are hashed with SHA-256. The first 16 hex characters name the memory file.
        const QByteArray place = QFileInfo(source).absoluteFilePath().toUtf8() + '\n' +
                                 m_notify.toString(QUrl::FullyEncoded).toUtf8();
        m_memory =
            QStringLiteral("%1/fleet-alerts/%2.json")
                .arg(data, QString::fromLatin1(
                               QCryptographicHash::hash(place, QCryptographicHash::Sha256).toHex().left(16)));
    }
    m_watch = parser.isSet(m_watchOption);
    if (parser.isSet(m_everyOption)) {
        if (!m_watch) {
            return QStringLiteral("--every 要与 --watch 一起用。");
        }
        QString text = parser.value(m_everyOption).trimmed();
        // A value made only of digits is taken as seconds, so 90 becomes 90s before it is parsed.
        if (!text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); })) {
            text += QLatin1Char('s');
        }
        const std::optional<std::chrono::seconds> every = follow::readInterval(text);
        if (!every) {
            return QStringLiteral("--every 要写 30s、5m、1h 这样的间隔或秒数（10 秒到 1 天）。");
        }
        m_every = *every;
    }
    return {};
}

bool FleetPublishing::publish(const fleet::FleetView& view)
{
    // Each failure is printed and the function carries on, so one failed step does not stop the
    // others. The result is true only if every step succeeded.
    bool whole = true;
    if (!m_html.isEmpty()) {
        fleet::PageOptions options;
        // The page refreshes itself only in a watch, every round interval. A one-off page has no
        // refresh.
        if (m_watch) {
            options.refresh = m_every;
        }
        const int saved = imaging::writeFileAtomically(m_html, fleet::fleetPage(view, options));
        if (saved != imaging::SaveOk) {
            print(stderr, QStringLiteral("网页没有写出：%1\n").arg(imaging::saveErrorMessage(saved, m_html)));
            whole = false;
        }
    }
    if (m_notify.isEmpty()) {
        return whole;
    }
    // A problem reading the memory is printed but does not stop the run. The alerts then go on
    // with the memory that was returned.
    fleet::AlertMemoryReading reading = fleet::loadAlertMemory(m_memory);
    if (!reading.problem.isEmpty()) {
        print(stderr, reading.problem + QStringLiteral("。\n"));
    }
    fleet::noteChanges(reading.memory, view);
    // The count is taken after the new changes are added and before posting. The number left
    // unsent is this count minus what was delivered; for example, 5 waiting and 2 delivered leaves
    // 3.
    const qsizetype waiting = reading.memory.unsent.size();
    const fleet::Delivery delivery = fleet::postAlerts(m_notify, m_format, reading.memory, view.at);
    const QString where = fleet::shownAddress(m_notify);
    if (delivery.changes > 0) {
        print(stderr, QStringLiteral("已把 %1 条状态变化发到“%2”。\n").arg(delivery.changes).arg(where));
    }
    if (!delivery.error.isEmpty()) {
        print(stderr, QStringLiteral("%1 条状态变化没有发出：%2；下次运行时再发。\n")
                          .arg(waiting - delivery.changes)
                          .arg(delivery.error));
        whole = false;
    }
    // The result of mkpath is not checked, because a missing folder shows up as a failed save
    // below.
    QDir().mkpath(QFileInfo(m_memory).absolutePath());
    // The memory is saved even after a failed post, so the unsent changes are kept for the next
    // run.
    const int kept = fleet::saveAlertMemory(m_memory, reading.memory);
    if (kept != imaging::SaveOk) {
        print(stderr, QStringLiteral("提醒记录没有写出：%1；下次运行时这些变化会再提醒一次。\n")
                          .arg(imaging::saveErrorMessage(kept, m_memory)));
        whole = false;
    }
    return whole;
}

int FleetPublishing::watch(const std::function<void()>& round)
{
    // The handlers are installed before the first round. A signal during a round lets that round
    // finish, after which the sleep returns at once and the loop ends.
    stopOnSignals();
    while (!g_stopAsked.load()) {
        round();
        sleepUnlessStopped(m_every);
    }
    return 0;
}

} // namespace cli
