#include "platform/SystemCommands.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

ProcessCommands::ProcessCommands(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{}

CommandResult ProcessCommands::run(const QString& program, const QStringList& arguments)
{
    CommandResult result;
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty()) {
        return result;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(executable, arguments);
    if (!process.waitForStarted(m_timeoutMs)) {
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(m_timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    return result;
}

bool ProcessCommands::callDBus(const QString& service, const QString& path, const QString& interface,
                               const QString& method, const QVariantList& arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, m_timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace platform
