/*
 * Runs desktop programs and session-bus methods under two time limits: each call gets at most the
 * per-call span, and every call made through one object also ends by a single deadline fixed at
 * construction.
 */
#include "platform/SystemCommands.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace platform {

ProcessCommands::ProcessCommands(std::chrono::milliseconds perCall, std::chrono::milliseconds whole)
    : m_perCall(perCall)
    , m_deadline(whole)
{}

QDeadlineTimer ProcessCommands::callDeadline() const
{
    // The earlier of the two deadlines. With perCall 10 s and whole 20 s, a call started 15 s in
    // gets only the 5 s left.
    return std::min(QDeadlineTimer(m_perCall), m_deadline);
}

CommandResult ProcessCommands::run(const QString& program, const QStringList& arguments)
{
    return runChildProcess(program, arguments, callDeadline());
}

bool ProcessCommands::callDBus(const QString& service, const QString& path, const QString& interface,
                               const QString& method, const QVariantList& arguments)
{
    const QDeadlineTimer deadline = callDeadline();
    if (deadline.hasExpired()) {
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    const QDBusMessage reply =
        bus.call(call, QDBus::Block, static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace platform
