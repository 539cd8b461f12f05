/*
 * Turns successive fleet views into alerts and delivers them. noteChanges compares each view with
 * an AlertMemory of every machine's last state, records the machines that went wrong or came back,
 * and queues them in memory.unsent, counting the oldest in dropped when the queue is full.
 * postAlerts packs the queue into messages through alertMessages: text lines are cut to each
 * format's byte limit, and JSON is sent in batches. It posts those messages in order and removes
 * only the delivered changes from the queue. loadAlertMemory and saveAlertMemory keep that memory
 * as a JSON file between runs.
 */
#include "core/fleet/FleetAlerts.h"

#include "core/follow/SheetFetch.h"

#include "core/system/AtomicFile.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <memory>

namespace fleet {

namespace {

// The memory's file is this program's own, but it may be left anywhere: read within a bound.
constexpr qint64 kLargestMemory = 32 << 20;
// A detail as a chat line carries it: a report can say a lot, a person reads a line.
constexpr qsizetype kLongestDetail = 300;

// Written in UTC as ISO text so the file reads the same in any time zone; an invalid time becomes
// an empty string, which readTime turns back into an invalid time.
QString timeOf(const QDateTime& when)
{
    return when.isValid() ? when.toUTC().toString(Qt::ISODate) : QString();
}

QDateTime readTime(const QJsonValue& value)
{
    // A missing or malformed string gives an invalid time, read as not known; valid times come
    // back local so that momentText compares local dates.
    const QDateTime when = QDateTime::fromString(value.toString(), Qt::ISODate);
    return when.isValid() ? when.toLocalTime() : QDateTime();
}

QJsonObject changeObject(const AlertChange& change)
{
    return {{QStringLiteral("host"), change.host},
            {QStringLiteral("group"), change.group},
            {QStringLiteral("from"), stateCode(change.from)},
            {QStringLiteral("to"), stateCode(change.to)},
            {QStringLiteral("detail"), change.detail},
            {QStringLiteral("since"), timeOf(change.since)},
            {QStringLiteral("at"), timeOf(change.at)}};
}

std::optional<AlertChange> readChange(const QJsonObject& object)
{
    // A stored change with an unknown state code or an empty host is refused, so loadAlertMemory
    // skips it rather than queue a change it cannot word.
    const std::optional<State> from = stateFromCode(object.value(QStringLiteral("from")).toString());
    const std::optional<State> to = stateFromCode(object.value(QStringLiteral("to")).toString());
    const QString host = object.value(QStringLiteral("host")).toString();
    if (!from || !to || host.isEmpty()) {
        return std::nullopt;
    }
    return AlertChange{host,
                       object.value(QStringLiteral("group")).toString(),
                       *from,
                       *to,
                       object.value(QStringLiteral("detail")).toString(),
                       readTime(object.value(QStringLiteral("since"))),
                       readTime(object.value(QStringLiteral("at")))};
}

// "09:05" on the day of at, "12月17日 18:00" before.
QString momentText(const QDateTime& when, const QDateTime& at)
{
    if (!when.isValid()) {
        return {};
    }
    return when.toString(at.isValid() && when.date() == at.date() ? QStringLiteral("HH:mm")
                                                                  : QStringLiteral("M月d日 HH:mm"));
}

QString durationText(qint64 seconds)
{
    // Minutes are rounded down: 30 seconds gives 1 分钟, never 0; 90 minutes gives 1 小时 30 分钟, and
    // 120 gives 2 小时. From 48 hours on, whole days are used, so 3000 minutes gives 2 天.
    const qint64 minutes = seconds / 60;
    if (minutes < 60) {
        return QStringLiteral("%1 分钟").arg(std::max<qint64>(minutes, 1));
    }
    if (minutes < 48 * 60) {
        return minutes % 60 == 0 ? QStringLiteral("%1 小时").arg(minutes / 60)
                                 : QStringLiteral("%1 小时 %2 分钟").arg(minutes / 60).arg(minutes % 60);
    }
    return QStringLiteral("%1 天").arg(minutes / (24 * 60));
}

QString shortened(const QString& text, qsizetype most)
{
    const QString shown = printable(text).trimmed();
    // The result is never longer than most characters: a longer text keeps most − 1 and adds one
    // ellipsis, so with 300 the result is 299 characters plus ….
    return shown.size() <= most ? shown : shown.left(most - 1) + QStringLiteral("…");
}

// text cut to at most bytes of UTF-8, at a character's end, with "…" where it was cut.
QString cutToBytes(const QString& text, qsizetype bytes)
{
    if (text.toUtf8().size() <= bytes) {
        return text;
    }
    QString cut = text;
    const qsizetype ellipsis = QStringLiteral("…").toUtf8().size();
    // Chops from the end until the rest plus the ellipsis's 3 bytes fits. With a limit of 10 bytes
    // and five Chinese characters (15 bytes), it stops at two characters, since 6 + 3 = 9. A
    // trailing low surrogate is chopped together with its high half, so no pair is split.
    while (!cut.isEmpty() && cut.toUtf8().size() + ellipsis > bytes) {
        cut.chop(cut.size() > 1 && cut.back().isLowSurrogate() ? 2 : 1);
    }
    return cut + QStringLiteral("…");
}

QByteArray textBody(const QString& content)
{
    // The message shape with msgtype text and the content inside a text object; it is written
    // compact, so the bytes counted against the limit are only the content's.
    return QJsonDocument(
               QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("text")},
                           {QStringLiteral("text"), QJsonObject{{QStringLiteral("content"), content}}}})
        .toJson(QJsonDocument::Compact);
}

QString leftOutLine(const QList<AlertChange>& changes)
{
    // The changes that came back; the rest went wrong, so the line gives the total and both
    // counts.
    const auto backs =
        std::count_if(changes.cbegin(), changes.cend(), [](const AlertChange& c) { return c.back(); });
    return QStringLiteral("……另有 %1 条变化没有列出（%2 台出了问题，%3 台恢复），请看展示机页面。")
        .arg(changes.size())
        .arg(changes.size() - backs)
        .arg(backs);
}

QList<AlertMessage> textMessages(const QList<AlertChange>& changes, int dropped, qsizetype limit,
                                 const QDateTime& at)
{
    // The first message is headed with the time of at, and later ones carry the continuation
    // heading. Each AlertMessage's changes count is what postAlerts removes from the queue once
    // that message is taken.
    const QString first =
        QStringLiteral("展示机状态变化（%1）").arg(at.toString(QStringLiteral("M月d日 HH:mm")));
    const QString next = QStringLiteral("展示机状态变化（续）");
    // What a line may take: a message's text with its heading and the line telling what was left out.
    const qsizetype room = limit - first.toUtf8().size() - 1;
    QList<QString> lines;
    lines.reserve(changes.size());
    for (const AlertChange& change : changes) {
        lines << cutToBytes(changeLine(change, at), room);
    }

    QList<AlertMessage> messages;
    QString content = first;
    int told = 0;
    // The dropped note goes only into the first message; postAlerts clears dropped once any
    // message is taken.
    if (dropped > 0) {
        content += QStringLiteral("\n之前有 %1 条变化没能发出，已略去。").arg(dropped);
    }
    const auto fits = [&](const QString& text, const QString& line) {
        return (text + QLatin1Char('\n') + line).toUtf8().size() <= limit;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (fits(content, lines[i])) {
            content += QLatin1Char('\n') + lines[i];
            ++told;
            continue;
        }
        // While more messages are allowed, the full one is closed and the line that did not fit
        // opens the next, so told restarts at 1.
        if (messages.size() + 1 < kMostAlertMessages) {
            messages << AlertMessage{textBody(content), told};
            content = next + QLatin1Char('\n') + lines[i];
            told = 1;
            continue;
        }
        // The last message: its lines give way, from its end, to the count of what is left out.
        qsizetype from = i;
        // Each line removed from the end belongs to the change just before from, so from steps
        // back and that change joins the left-out count. For example, with 10 changes and i = 7,
        // removing two lines makes from 5, and the line reports 5 changes.
        QStringList kept = content.split(QLatin1Char('\n'));
        while (!fits(kept.join(QLatin1Char('\n')), leftOutLine(changes.mid(from))) && told > 0) {
            kept.removeLast();
            --from;
            --told;
        }
        content = kept.join(QLatin1Char('\n')) + QLatin1Char('\n') + leftOutLine(changes.mid(from));
        // told now counts the listed changes and every left-out one, so changes that are only
        // counted in the summary also leave the queue once this message is delivered.
        told += int(changes.size() - from);
        break;
    }
    // A message with no change lines is still sent if it carries the dropped note.
    if (told > 0 || dropped > 0) {
        messages << AlertMessage{textBody(content), told};
    }
    return messages;
}

constexpr qsizetype kChangesInJson = 200;

QList<AlertMessage> jsonMessages(const QList<AlertChange>& changes, int dropped, const QDateTime& at)
{
    QList<AlertMessage> messages;
    // Sends batches of 200 changes. With no changes but a dropped count, the loop runs once and
    // sends an empty list with dropped; that batch has a count of 0, which ends the loop.
    for (qsizetype from = 0; from < changes.size() || (from == 0 && dropped > 0); from += kChangesInJson) {
        // The batch that reaches kMostAlertMessages is the last one: what comes after it goes into
        // more and is counted as told, just as the text formats count their left-out line.
        const bool last = messages.size() + 1 == kMostAlertMessages;
        const qsizetype count = std::min(kChangesInJson, changes.size() - from);
        QJsonArray list;
        for (qsizetype i = from; i < from + count; ++i) {
            const AlertChange& change = changes[i];
            // Each entry carries the names and codes of both states and the same line a text
            // message would show, so a receiver can use either.
            list << QJsonObject{{QStringLiteral("host"), printable(change.host)},
                                {QStringLiteral("group"), printable(change.group)},
                                {QStringLiteral("state"), stateName(change.to)},
                                {QStringLiteral("stateCode"), stateCode(change.to)},
                                {QStringLiteral("previous"), stateName(change.from)},
                                {QStringLiteral("previousCode"), stateCode(change.from)},
                                {QStringLiteral("back"), change.back()},
                                {QStringLiteral("detail"), shortened(change.detail, kLongestDetail)},
                                {QStringLiteral("since"), timeOf(change.since)},
                                {QStringLiteral("text"), changeLine(change, at)}};
        }
        QJsonObject body{{QStringLiteral("at"), timeOf(at)}, {QStringLiteral("changes"), list}};
        if (from == 0 && dropped > 0) {
            body.insert(QStringLiteral("dropped"), dropped);
        }
        qsizetype told = count;
        if (last && from + count < changes.size()) {
            body.insert(QStringLiteral("more"), int(changes.size() - from - count));
            told = changes.size() - from;
        }
        messages << AlertMessage{QJsonDocument(body).toJson(QJsonDocument::Compact), int(told)};
        if (last || count == 0) {
            break;
        }
    }
    return messages;
}

} // namespace

bool alerting(State state)
{
    // A change between two of these four still counts as going wrong in noteChanges, and
    // changeLine notes the earlier one.
    return state == State::Failed || state == State::Stale || state == State::Mismatch ||
           state == State::Lost;
}

AlertMemoryReading loadAlertMemory(const QString& path)
{
    AlertMemoryReading reading;
    QFile file(path);
    // No file is a first run: an empty memory and no problem.
    if (!file.exists()) {
        return reading;
    }
    const auto unreadable = [&](const QString& why) {
        // Any unreadable file discards the whole memory; the problem says that machines wrong now
        // will be alerted again.
        reading.memory = {};
        reading.problem =
            QStringLiteral("提醒记录“%1”%2，从头记起：现在有问题的机器会再提醒一次").arg(path, why);
        return reading;
    };
    if (!file.open(QIODevice::ReadOnly)) {
        return unreadable(QStringLiteral("读不了"));
    }
    // Reading one byte past the bound tells a file of exactly 32 MiB from a larger one without
    // reading all of it.
    const QByteArray bytes = file.read(kLargestMemory + 1);
    if (bytes.size() > kLargestMemory) {
        return unreadable(QStringLiteral("太大"));
    }
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) {
        return unreadable(QStringLiteral("已损坏"));
    }
    const QJsonObject root = document.object();
    const QJsonObject machines = root.value(QStringLiteral("machines")).toObject();
    for (auto it = machines.begin(); it != machines.end(); ++it) {
        const QJsonObject known = it.value().toObject();
        const std::optional<State> state = stateFromCode(known.value(QStringLiteral("state")).toString());
        // A machine entry with an unknown state or an empty host is skipped alone; the rest of the
        // file still loads.
        if (!state || it.key().isEmpty()) {
            continue;
        }
        reading.memory.machines.insert(it.key(),
                                       KnownMachine{*state, known.value(QStringLiteral("group")).toString(),
                                                    known.value(QStringLiteral("detail")).toString(),
                                                    readTime(known.value(QStringLiteral("since")))});
    }
    for (const QJsonValue& value : root.value(QStringLiteral("unsent")).toArray()) {
        if (const std::optional<AlertChange> change = readChange(value.toObject())) {
            reading.memory.unsent << *change;
        }
    }
    // A missing or negative count reads as 0.
    reading.memory.dropped = std::max(0, root.value(QStringLiteral("dropped")).toInt());
    return reading;
}

int saveAlertMemory(const QString& path, const AlertMemory& memory)
{
    QJsonObject machines;
    for (auto it = memory.machines.cbegin(); it != memory.machines.cend(); ++it) {
        machines.insert(it.key(), QJsonObject{{QStringLiteral("state"), stateCode(it->state)},
                                              {QStringLiteral("group"), it->group},
                                              {QStringLiteral("detail"), it->detail},
                                              {QStringLiteral("since"), timeOf(it->since)}});
    }
    QJsonArray unsent;
    for (const AlertChange& change : memory.unsent) {
        unsent << changeObject(change);
    }
    // The same keys loadAlertMemory reads back: machines by host, the unsent queue, and dropped.
    const QJsonObject root{{QStringLiteral("version"), 1},
                           {QStringLiteral("machines"), machines},
                           {QStringLiteral("unsent"), unsent},
                           {QStringLiteral("dropped"), memory.dropped}};
    // The result is writeFileAtomically's code, returned unchanged.
    return imaging::writeFileAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

QList<AlertChange> noteChanges(AlertMemory& memory, const FleetView& view)
{
    // An empty view changes nothing, so a fetch with no machines neither forgets every machine nor
    // reports them as back.
    if (view.machines.isEmpty()) {
        return {};
    }
    QList<AlertChange> wrong;
    QList<AlertChange> back;
    QMap<QString, KnownMachine> now;
    for (const Machine& machine : view.machines) {
        if (machine.host.isEmpty()) {
            continue;
        }
        const auto known = memory.machines.constFind(machine.host);
        const bool seenBefore = known != memory.machines.cend();
        // Resting and Damaged raise and clear nothing. A known machine keeps its remembered state,
        // so returning to that same state later is no change; an unknown machine is not
        // remembered.
        if (machine.state == State::Resting || machine.state == State::Damaged) {
            if (seenBefore) {
                now.insert(machine.host, *known);
            }
            continue;
        }
        // A machine never seen before counts as Shown, so one that is already wrong on first sight
        // alerts, and one that is fine does not.
        const State before = seenBefore ? known->state : State::Shown;
        KnownMachine next{machine.state, machine.group, machine.detail,
                          seenBefore && before == machine.state ? known->since : view.at};
        if (alerting(machine.state) && before != machine.state) {
            // When it went wrong, as far as its report tells: its last report for a lost one, its
            // first failure for a failing one.
            if (machine.state == State::Lost && machine.seen.isValid()) {
                next.since = machine.seen;
            } else if (machine.state == State::Failed && machine.report &&
                       machine.report->status.errorSince.isValid()) {
                next.since = machine.report->status.errorSince;
            }
            wrong << AlertChange{machine.host,   machine.group, before, machine.state,
                                 machine.detail, next.since,    view.at};
        } else if (!alerting(machine.state) && alerting(before)) {
            // A recovery reports the remembered detail and since, so the line tells what was wrong
            // and for how long. alerting(before) is only true for a remembered machine, so known
            // is valid here.
            back << AlertChange{machine.host,  machine.group, before, machine.state,
                                known->detail, known->since,  view.at};
        }
        now.insert(machine.host, next);
    }
    // Replacing the map forgets machines missing from this view; a host listed twice keeps its
    // later row.
    memory.machines = std::move(now);
    // Machines that went wrong come first, then those that came back, so new trouble heads the
    // messages.
    QList<AlertChange> changes = wrong + back;
    memory.unsent += changes;
    // The queue keeps the newest kMostUnsentChanges changes; older ones are removed and only
    // counted in dropped.
    if (memory.unsent.size() > kMostUnsentChanges) {
        const qsizetype over = memory.unsent.size() - kMostUnsentChanges;
        memory.unsent.remove(0, over);
        memory.dropped += int(over);
    }
    return changes;
}

std::optional<AlertFormat> readAlertFormat(QStringView text)
{
    // Case-insensitive, so WECOM and wecom both read; any other word gives none.
    if (text.compare(u"wecom", Qt::CaseInsensitive) == 0) {
        return AlertFormat::WeCom;
    }
    if (text.compare(u"dingtalk", Qt::CaseInsensitive) == 0) {
        return AlertFormat::DingTalk;
    }
    if (text.compare(u"json", Qt::CaseInsensitive) == 0) {
        return AlertFormat::Json;
    }
    return std::nullopt;
}

qsizetype textLimit(AlertFormat format)
{
    // Bytes a text message may hold for each format; Json gives 0 because jsonMessages uses no
    // limit.
    switch (format) {
    case AlertFormat::WeCom:
        return 2048;
    case AlertFormat::DingTalk:
        return 20000;
    case AlertFormat::Json:
        break;
    }
    return 0;
}

QString changeLine(const AlertChange& change, const QDateTime& at)
{
    // The host is cut to 80 characters and the group to 40; with a group the text reads host ·
    // group.
    const QString who = change.group.isEmpty() ? shortened(change.host, 80)
                                               : QStringLiteral("%1 · %2").arg(shortened(change.host, 80),
                                                                               shortened(change.group, 40));
    const QString since = momentText(change.since, at);
    // A recovery reads like 【恢复】host：state（previous 09:05 起，共 2 小时）, timed from since to at;
    // without a known start it names only the previous state.
    if (change.back()) {
        QString line = QStringLiteral("【恢复】%1：%2").arg(who, stateName(change.to));
        if (change.since.isValid()) {
            line += QStringLiteral("（%1 %2 起，共 %3）")
                        .arg(stateName(change.from), since, durationText(change.since.secsTo(change.at)));
        } else {
            line += QStringLiteral("（之前%1）").arg(stateName(change.from));
        }
        return line;
    }
    // A trouble line: 【state】host：detail, then in brackets when it began and, for a move between
    // two alerting states, what it was before.
    QString line = QStringLiteral("【%1】%2").arg(stateName(change.to), who);
    const QString detail = shortened(change.detail, kLongestDetail);
    if (!detail.isEmpty()) {
        line += QStringLiteral("：") + detail;
    }
    QStringList notes;
    if (!since.isEmpty()) {
        notes << QStringLiteral("%1 起").arg(since);
    }
    if (alerting(change.from)) {
        notes << QStringLiteral("之前%1").arg(stateName(change.from));
    }
    if (!notes.isEmpty()) {
        line += QStringLiteral("（%1）").arg(notes.join(QStringLiteral("；")));
    }
    return line;
}

QList<AlertMessage> alertMessages(const QList<AlertChange>& changes, int dropped, AlertFormat format,
                                  const QDateTime& at)
{
    // With nothing queued and nothing dropped, there are no messages, so postAlerts posts nothing.
    if (changes.isEmpty() && dropped == 0) {
        return {};
    }
    if (format == AlertFormat::Json) {
        return jsonMessages(changes, dropped, at);
    }
    return textMessages(changes, dropped, textLimit(format), at);
}

QString shownAddress(const QUrl& url)
{
    // User info and fragment are dropped, and every query value becomes *** while names stay, so
    // ?key=abc shows as ?key=***; the address can then appear in error texts.
    QUrl shown = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    if (shown.hasQuery()) {
        QUrlQuery query(shown);
        QList<std::pair<QString, QString>> items = query.queryItems();
        for (auto& [name, value] : items) {
            value = QStringLiteral("***");
        }
        query.setQueryItems(items);
        shown.setQuery(query);
    }
    return shown.toDisplayString(QUrl::DecodeReserved);
}

namespace {

// One post: empty when the robot took it, else why not.
QString postOnce(QNetworkAccessManager& network, const QUrl& url, const QByteArray& body, AlertFormat format,
                 std::chrono::milliseconds deadline)
{
    // deadline goes to webRequest and also bounds the whole post through the timer below.
    QNetworkRequest request = follow::webRequest(url, {deadline, deadline});
    // A robot's address does not move; a post sent on elsewhere would carry the alert away.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    const std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    QEventLoop loop;
    QTimer whole;
    whole.setSingleShot(true);
    bool pastDeadline = false;
    QByteArray answer;
    // Past the deadline the reply is aborted; pastDeadline lets the result name the timeout rather
    // than the abort.
    QObject::connect(&whole, &QTimer::timeout, &loop, [&] {
        pastDeadline = true;
        reply->abort();
    });
    // The answer is read as it arrives and capped at kLargestAnswer bytes; reaching the cap aborts
    // the reply.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        answer += reply->read(std::max<qint64>(0, kLargestAnswer - answer.size()));
        if (answer.size() >= kLargestAnswer) {
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    whole.start(deadline);
    // The loop runs only while the reply is unfinished; finished quits it, including after an
    // abort.
    if (!reply->isFinished()) {
        loop.exec();
    }
    // Bytes still buffered after the loop are read under the same cap.
    if (reply->isOpen()) {
        answer += reply->read(std::max<qint64>(0, kLargestAnswer - answer.size()));
    }

    const QString where = shownAddress(url);
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline).count();
    // Checked before the error switch, since the timer's abort would otherwise land in default
    // with status 0 and read as a plain failure.
    if (pastDeadline || reply->error() == QNetworkReply::TimeoutError) {
        return QStringLiteral("“%1”%2 秒内没有答复").arg(where).arg(seconds);
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Qt's own words for a fault name the address, key and all: only these are said.
    switch (reply->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("连不上“%1”").arg(where);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("“%1”没有答复就断开了").arg(where);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("“%1”的证书不可信").arg(where);
    default:
        // Other errors with no HTTP status stop here; with a status they go on to the status
        // check.
        if (status == 0) {
            return QStringLiteral("发给“%1”没有成功").arg(where);
        }
        break;
    }
    // Any status outside 2xx is refused; for example, 404 gives “address”答复 404.
    if (status < 200 || status >= 300) {
        return QStringLiteral("“%1”答复 %2").arg(where).arg(status);
    }
    if (format != AlertFormat::Json) {
        // The robots answer 200 to a post they refuse, and say why in errcode.
        const QJsonObject said = QJsonDocument::fromJson(answer).object();
        // A missing errcode, or an answer that is not JSON, reads as 0 and counts as taken; the
        // Json format accepts any 2xx status.
        const int code = said.value(QStringLiteral("errcode")).toInt(0);
        if (code != 0) {
            return QStringLiteral("“%1”不收：errcode %2 %3")
                .arg(where)
                .arg(code)
                .arg(shortened(said.value(QStringLiteral("errmsg")).toString(), 200));
        }
    }
    return {};
}

} // namespace

Delivery postAlerts(const QUrl& url, AlertFormat format, AlertMemory& memory, const QDateTime& at,
                    std::chrono::milliseconds deadline)
{
    Delivery delivery;
    // Messages are built from the whole queue and posted in order; the first failure stops the
    // rest, and its error is returned in delivery.error.
    const QList<AlertMessage> messages = alertMessages(memory.unsent, memory.dropped, format, at);
    QNetworkAccessManager network;
    qsizetype taken = 0;
    for (const AlertMessage& message : messages) {
        delivery.error = postOnce(network, url, message.body, format, deadline);
        if (!delivery.error.isEmpty()) {
            break;
        }
        ++delivery.messages;
        delivery.changes += message.changes;
        taken += message.changes;
        // The dropped note is only in the first message, so the count is cleared as soon as one
        // message is taken.
        memory.dropped = 0;
    }
    // Messages cover the queue from its front, in order, so removing taken changes from the front
    // drops just those delivered; a failed message and those after it stay queued for the next
    // call.
    memory.unsent.remove(0, std::min(taken, memory.unsent.size()));
    return delivery;
}

} // namespace fleet
