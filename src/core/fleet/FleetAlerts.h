#pragma once

#include "core/fleet/FleetView.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// Alerts where the shop's staff already read: a message to the group chat's robot when a machine
// goes wrong and when it is back, once per change. Between runs the fleet keeps what it last knew
// of each machine in a small file of its own.
namespace fleet {

// The states a person is called for: 失败, 未更新, 配置不符, 失联.
bool alerting(State state);

// What the fleet last knew of a machine.
struct KnownMachine {
    State state = State::Shown;
    QString group;
    QString detail;
    QDateTime since; // since when it has been in state, as far as the fleet knows

    bool operator==(const KnownMachine&) const = default;
};

// One change to tell.
struct AlertChange {
    QString host;
    QString group;
    State from = State::Shown; // what it was; Shown for a machine the fleet had not seen before
    State to = State::Shown;
    QString detail;
    QDateTime since; // entering: since when it is so; back: since when it had been wrong
    QDateTime at;    // the run that saw the change

    bool back() const { return !alerting(to); }
    bool operator==(const AlertChange&) const = default;
};

// Changes kept for a robot that could not be reached are bounded: past this the oldest go, counted.
inline constexpr int kMostUnsentChanges = 2000;

struct AlertMemory {
    QMap<QString, KnownMachine> machines; // by host
    QList<AlertChange> unsent;            // not yet delivered, oldest first
    int dropped = 0;                      // unsent changes let go for the bound, not yet said

    bool operator==(const AlertMemory&) const = default;
};

// The memory kept at path; empty before the first run. A file that cannot be read is said
// (problem) and the memory starts afresh.
struct AlertMemoryReading {
    AlertMemory memory;
    QString problem;
};
AlertMemoryReading loadAlertMemory(const QString& path);
// Written whole or not at all: an imaging::SaveResult.
int saveAlertMemory(const QString& path, const AlertMemory& memory);

// The changes from what memory knew to view, in view's order, the machines gone wrong before those
// back; memory is brought up to view and the changes are added to its unsent ones. A machine at
// rest or whose report is damaged keeps what was known of it: closing time is no recovery, and a
// damaged report no news. A view without machines (the reports could not be read) changes nothing.
QList<AlertChange> noteChanges(AlertMemory& memory, const FleetView& view);

// How a robot takes a message: WeCom's and DingTalk's group robots take {"msgtype":"text",…};
// json is this program's own, a list of changes for a script.
enum class AlertFormat { WeCom, DingTalk, Json };
// "wecom", "dingtalk", "json"; nothing for any other word.
std::optional<AlertFormat> readAlertFormat(QStringView text);

// The bytes of a message's text a robot takes: WeCom's 2048, DingTalk's 20000.
qsizetype textLimit(AlertFormat format);
// The most messages a run posts: a robot takes about twenty a minute. What does not fit is counted
// in the last one.
inline constexpr int kMostAlertMessages = 5;

// One post: its body and how many of the changes (in their order) it tells.
struct AlertMessage {
    QByteArray body;
    int changes = 0;
};
// The posts for changes (and for dropped ones let go before), each within the format's limit.
QList<AlertMessage> alertMessages(const QList<AlertChange>& changes, int dropped, AlertFormat format,
                                  const QDateTime& at);

// One change as a line for people: "【失联】展示机12 · 一楼：25 分钟没有报告（09:05 起）".
QString changeLine(const AlertChange& change, const QDateTime& at);

// An address as it may be printed: every value of its query (WeCom's key, DingTalk's access_token,
// a signature) as "***", and no user name or password.
QString shownAddress(const QUrl& url);

// The most a robot's answer is read of.
inline constexpr qint64 kLargestAnswer = 64 * 1024;

struct Delivery {
    int messages = 0; // posted and taken
    int changes = 0;  // the changes they told
    QString error;    // why the next one was not taken, in Chinese; empty when all were
};
// Posts memory's unsent changes to url, message by message, each within deadline; stops at the
// first one refused. What was taken leaves memory's unsent ones; the rest stays for the next run.
Delivery postAlerts(const QUrl& url, AlertFormat format, AlertMemory& memory, const QDateTime& at,
                    std::chrono::milliseconds deadline = std::chrono::seconds(10));

} // namespace fleet
