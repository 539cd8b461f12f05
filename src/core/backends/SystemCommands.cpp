#include "core/backends/SystemCommands.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

namespace platform {

ProcessCommands::ProcessCommands(std::chrono::milliseconds perCall, std::chrono::milliseconds whole)
    : m_perCall(perCall)
    , m_deadline(whole)
{}

QDeadlineTimer ProcessCommands::callDeadline() const
{
    return std::min(QDeadlineTimer(m_perCall), m_deadline);
}

namespace {

// Milliseconds left until deadline, for Qt's calls that take a time-out; at least 1.
int waitFor(const QDeadlineTimer& deadline)
{
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 24 * 3600 * 1000));
}

} // namespace

CommandResult ProcessCommands::run(const QString& program, const QStringList& arguments)
{
    return runChildProcess(program, arguments, callDeadline());
}

std::optional<QVariantList> ProcessCommands::callDBus(const QString& service, const QString& path,
                                                      const QString& interface, const QString& method,
                                                      const QVariantList& arguments)
{
    const QDeadlineTimer deadline = callDeadline();
    if (deadline.hasExpired()) {
        return std::nullopt;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, waitFor(deadline));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return std::nullopt;
    }
    return reply.arguments();
}

std::optional<QVariant> ProcessCommands::dbusProperty(const QString& service, const QString& path,
                                                      const QString& interface, const QString& name)
{
    const auto reply = callDBus(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("Get"), {interface, name});
    if (!reply || reply->isEmpty()) {
        return std::nullopt;
    }
    const QVariant value = qvariant_cast<QDBusVariant>(reply->front()).variant();
    if (value.userType() != qMetaTypeId<QDBusArgument>()) {
        return value;
    }
    // Arrays arrive still marshalled: read the two kinds a desktop's services list things in.
    const auto argument = qvariant_cast<QDBusArgument>(value);
    QStringList items;
    if (argument.currentSignature() == QLatin1String("ao")) {
        for (const QDBusObjectPath& item : qdbus_cast<QList<QDBusObjectPath>>(argument)) {
            items << item.path();
        }
        return items;
    }
    if (argument.currentSignature() == QLatin1String("as")) {
        return qdbus_cast<QStringList>(argument);
    }
    return std::nullopt;
}

bool ProcessCommands::dbusNameHasOwner(const QString& service)
{
    const auto reply =
        callDBus(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"), {service});
    return reply && !reply->isEmpty() && reply->front().toBool();
}

namespace {

// Receives a portal Request's Response on the thread that waits for it.
class ResponseCatcher : public QObject {
    Q_OBJECT
public:
    std::optional<uint> code;
    QEventLoop loop;

public Q_SLOTS:
    void response(uint answer, const QVariantMap& /*results*/)
    {
        code = answer;
        loop.quit();
    }
};

} // namespace

std::optional<uint> ProcessCommands::callPortalRequest(const QString& interface, const QString& method,
                                                       QVariantList arguments)
{
    static const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
    static const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || arguments.isEmpty() || arguments.back().userType() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    // The Request's path follows from our name on the bus and a token of ours: listen there before
    // calling, so that an answer that comes at once is not missed.
    const QString token = QStringLiteral("murello%1").arg(QRandomGenerator::global()->generate());
    QVariantMap options = arguments.back().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.back() = options;
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    ResponseCatcher catcher;
    const char* const slot = SLOT(response(uint, QVariantMap));
    bus.connect(kPortal, expected, kRequest, QStringLiteral("Response"), &catcher, slot);
    const auto reply =
        callDBus(kPortal, QStringLiteral("/org/freedesktop/portal/desktop"), interface, method, arguments);
    QString handle = expected;
    if (reply && !reply->isEmpty()) {
        handle = qvariant_cast<QDBusObjectPath>(reply->front()).path();
        if (handle != expected) { // a portal older than handle tokens
            bus.connect(kPortal, handle, kRequest, QStringLiteral("Response"), &catcher, slot);
        }
    }
    const QDeadlineTimer deadline = callDeadline();
    if (reply && !catcher.code && !deadline.hasExpired()) {
        QTimer::singleShot(waitFor(deadline), &catcher.loop, &QEventLoop::quit);
        catcher.loop.exec();
    }
    bus.disconnect(kPortal, expected, kRequest, QStringLiteral("Response"), &catcher, slot);
    bus.disconnect(kPortal, handle, kRequest, QStringLiteral("Response"), &catcher, slot);
    return reply ? catcher.code : std::nullopt;
}

} // namespace platform

#include "SystemCommands.moc"
