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

#include <QDBusContext>

#include <algorithm>
#include <atomic>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

// A socket that closes with its scope.
class Socket {
public:
    explicit Socket(int descriptor)
        : m_descriptor(descriptor)
    {}
    ~Socket()
    {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Waits for events on the socket until deadline; whether they came.
bool waitUntil(int socket, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry{socket, events, 0};
        const int left = static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, 24 * 3600 * 1000));
        const int ready = ::poll(&entry, 1, left);
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// Whether a bus listening at a Unix socket answers the authentication greeting: any answer will do
// ("OK", "REJECTED"); a bus that is frozen, or a socket that accepts and never reads, gives none.
bool unixSocketGreets(const sockaddr_un& where, socklen_t length, const QDeadlineTimer& deadline)
{
    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0) {
        return true; // nothing to try with: Qt's own connection says what it finds
    }
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&where), length) != 0) {
        // A listener whose queue is full (nobody accepts) is no answer; no listener at all is for
        // Qt to report as no bus.
        return errno != EAGAIN && errno != EINPROGRESS;
    }
    const QByteArray greeting =
        QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
    qsizetype sent = 0;
    while (sent < greeting.size()) {
        if (!waitUntil(socket.get(), POLLOUT, deadline)) {
            return false;
        }
        const ssize_t written =
            ::send(socket.get(), greeting.constData() + sent, size_t(greeting.size() - sent), MSG_NOSIGNAL);
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        sent += written > 0 ? written : 0;
    }
    if (!waitUntil(socket.get(), POLLIN, deadline)) {
        return false;
    }
    char answer[64];
    return ::recv(socket.get(), answer, sizeof answer, 0) > 0;
}

} // namespace

bool busGreets(const QByteArray& address, const QDeadlineTimer& deadline)
{
    // The first address of "unix:path=/run/user/1000/bus;…" or "unix:abstract=…,guid=…".
    const QByteArray first = address.split(';').constFirst();
    if (!first.startsWith("unix:")) {
        return true;
    }
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    for (const QByteArray& pair : first.mid(5).split(',')) {
        const bool path = pair.startsWith("path=");
        const bool abstract = pair.startsWith("abstract=");
        if (!path && !abstract) {
            continue;
        }
        const QByteArray name = QByteArray::fromPercentEncoding(pair.mid(pair.indexOf('=') + 1));
        const qsizetype offset = abstract ? 1 : 0; // an abstract name starts with a zero byte
        if (name.isEmpty() || name.size() + offset >= qsizetype(sizeof where.sun_path)) {
            return true;
        }
        std::memcpy(where.sun_path + offset, name.constData(), size_t(name.size()));
        const auto length =
            socklen_t(offsetof(sockaddr_un, sun_path) + size_t(offset + name.size()) + (abstract ? 0 : 1));
        return unixSocketGreets(where, length, deadline);
    }
    return true;
}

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

std::optional<QDBusConnection> ProcessCommands::sessionBus(const QDeadlineTimer& deadline)
{
    // Once the bus has answered, the process keeps its connection: later calls have their own
    // time-outs.
    static std::atomic<bool> greeted = false;
    if (!greeted.load() && !deadline.hasExpired() &&
        busGreets(qgetenv("DBUS_SESSION_BUS_ADDRESS"), deadline)) {
        greeted.store(true);
    }
    if (!greeted.load()) {
        m_busAnswered = false;
        return std::nullopt;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_busAnswered = false;
        return std::nullopt;
    }
    return bus;
}

std::optional<QVariantList> ProcessCommands::callDBus(const QString& service, const QString& path,
                                                      const QString& interface, const QString& method,
                                                      const QVariantList& arguments)
{
    const QDeadlineTimer deadline = callDeadline();
    if (deadline.hasExpired()) {
        m_busAnswered = false;
        return std::nullopt;
    }
    const std::optional<QDBusConnection> bus = sessionBus(deadline);
    if (!bus) {
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus->call(call, QDBus::Block, waitFor(deadline));
    const QDBusError::ErrorType error = QDBusError(reply).type();
    m_busAnswered = reply.type() == QDBusMessage::ReplyMessage ||
                    (error != QDBusError::NoReply && error != QDBusError::Timeout &&
                     error != QDBusError::TimedOut && error != QDBusError::Disconnected &&
                     error != QDBusError::NoServer && error != QDBusError::NoNetwork);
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

// Receives a portal Request's Response on the thread that waits for it, from the portal alone:
// any program on the bus can send a signal on the Request's path.
class ResponseCatcher : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    explicit ResponseCatcher(QString portal)
        : m_portal(std::move(portal))
    {}

    std::optional<uint> code;
    QEventLoop loop;

public Q_SLOTS:
    void response(uint answer, const QVariantMap& /*results*/)
    {
        if (!calledFromDBus() || message().service() != m_portal) {
            return;
        }
        code = answer;
        loop.quit();
    }

private:
    QString m_portal; // its unique name on the bus
};

} // namespace

std::optional<uint> ProcessCommands::callPortalRequest(const QString& interface, const QString& method,
                                                       QVariantList arguments)
{
    static const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
    static const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
    if (arguments.isEmpty() || arguments.back().userType() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    // Who the portal is, asked within the deadline: Qt's own lookup for a signal from a named
    // service waits without one.
    const auto owner =
        callDBus(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"), {kPortal});
    if (!owner || owner->isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QDBusConnection> connection = sessionBus(callDeadline());
    if (!connection) {
        return std::nullopt;
    }
    QDBusConnection bus = *connection;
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
    ResponseCatcher catcher(owner->front().toString());
    const char* const slot = SLOT(response(uint, QVariantMap));
    bus.connect(QString(), expected, kRequest, QStringLiteral("Response"), &catcher, slot);
    const auto reply =
        callDBus(kPortal, QStringLiteral("/org/freedesktop/portal/desktop"), interface, method, arguments);
    QString handle = expected;
    if (reply && !reply->isEmpty()) {
        handle = qvariant_cast<QDBusObjectPath>(reply->front()).path();
        if (handle != expected) { // a portal older than handle tokens
            bus.connect(QString(), handle, kRequest, QStringLiteral("Response"), &catcher, slot);
        }
    }
    const QDeadlineTimer deadline = callDeadline();
    if (reply && !catcher.code && !deadline.hasExpired()) {
        QTimer::singleShot(waitFor(deadline), &catcher.loop, &QEventLoop::quit);
        catcher.loop.exec();
    }
    bus.disconnect(QString(), expected, kRequest, QStringLiteral("Response"), &catcher, slot);
    bus.disconnect(QString(), handle, kRequest, QStringLiteral("Response"), &catcher, slot);
    if (reply && !catcher.code) {
        m_busAnswered = false; // the portal took the call and never said how it went
    }
    return reply ? catcher.code : std::nullopt;
}

} // namespace platform

#include "SystemCommands.moc"
