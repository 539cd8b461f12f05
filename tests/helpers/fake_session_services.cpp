// Stands in for a desktop's own services on a private session bus, and writes down every call it
// gets, with its D-Bus signature and arguments, one JSON object a line.
// Usage: fake_session_services LOG (dde-new | dde-old | dde-silent-display | portal | portal-impostor)
// [MONITOR ...]
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Turns a D-Bus argument into a JSON value for the log. Qt hands an a{sv} dictionary over as an
// unresolved QDBusArgument, so only that signature is unpacked into an object; any other compound
// argument is logged as its signature alone, as "<as>". A variant is unwrapped and converted
// again, an object path becomes its path string, and anything else goes through
// QJsonValue::fromVariant.
QJsonValue toJson(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto argument = qvariant_cast<QDBusArgument>(value);
        if (argument.currentSignature() == QLatin1String("a{sv}")) {
            return QJsonObject::fromVariantMap(qdbus_cast<QVariantMap>(argument));
        }
        return QStringLiteral("<%1>").arg(argument.currentSignature());
    }
    if (value.userType() == qMetaTypeId<QDBusVariant>()) {
        return toJson(qvariant_cast<QDBusVariant>(value).variant());
    }
    if (value.userType() == qMetaTypeId<QDBusObjectPath>()) {
        return qvariant_cast<QDBusObjectPath>(value).path();
    }
    return QJsonValue::fromVariant(value);
}

// One virtual object for every service the helper claims: it is registered at "/" with SubPath, so
// calls to any path reach handleMessage, which first logs the call and then answers it by member
// name in the manner m_kind picks.
class Services : public QDBusVirtualObject {
public:
    Services(QString log, QString kind, QStringList monitors)
        : m_log(std::move(log))
        , m_kind(std::move(kind))
        , m_monitors(std::move(monitors))
    {}

    // No introspection data is offered, so a caller has to know the interfaces and members it
    // calls.
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QJsonArray arguments;
        for (const QVariant& argument : message.arguments()) {
            arguments.append(toJson(argument));
        }
        // Written and closed before the answer goes out: the caller reads the log once answered.
        if (QFile log(m_log); log.open(QIODevice::Append)) {
            log.write(QJsonDocument(QJsonObject{{QStringLiteral("path"), message.path()},
                                                {QStringLiteral("interface"), message.interface()},
                                                {QStringLiteral("member"), message.member()},
                                                {QStringLiteral("signature"), message.signature()},
                                                {QStringLiteral("arguments"), arguments}})
                          .toJson(QJsonDocument::Compact) +
                      '\n');
        }
        const QString member = message.member();
        // With dde-silent-display, any call on a path that contains "Display" is logged and then
        // left without a reply, so the caller only ends by its own timeout.
        if (m_kind == QLatin1String("dde-silent-display") &&
            message.path().contains(QLatin1String("Display"))) {
            message.setDelayedReply(true); // taken, never answered: a service that hangs
            return true;
        }
        if (member == QLatin1String("Get")) {
            return answerProperty(message, connection);
        }
        // Any SetMonitorBackground gets an empty success reply, whatever its arguments.
        if (member == QLatin1String("SetMonitorBackground")) {
            return connection.send(message.createReply());
        }
        if (member == QLatin1String("SetWallpaperURI")) {
            // As the portal does: a Request object named from the caller and its token, whose
            // Response signal says how it went.
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(2));
            // The sender's unique name loses its leading colon and has its dots turned into
            // underscores, so ":1.42" with token "t7" gives the handle
            // /org/freedesktop/portal/desktop/request/1_42/t7; with no handle_token the last
            // segment is empty.
            QString sender = message.service().mid(1);
            sender.replace(QLatin1Char('.'), QLatin1Char('_'));
            const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                       .arg(sender, options.value(QStringLiteral("handle_token")).toString());
            // The reply with the handle goes out before the signal on the same connection, so the
            // caller already knows the handle when Response arrives.
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
            QDBusMessage response = QDBusMessage::createSignal(
                handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            // Response code 0, the portal's code for success, with an empty results dictionary.
            response << uint(0) << QVariantMap();
            if (m_kind == QLatin1String("portal-impostor")) {
                // The portal never answers; another program on the bus says "done" in its place.
                static QDBusConnection other =
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
                // The signal leaves from a second connection, so its sender is not the name that
                // got the call; being static, that connection is opened once and reused for later
                // calls.
                return other.send(response);
            }
            return connection.send(response);
        }
        // Any other member gets an UnknownMethod error that names it.
        return connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    }

private:
    // Answers Properties.Get, whose arguments are the interface and then the property name, so the
    // name is read from index 1.
    bool answerProperty(const QDBusMessage& message, const QDBusConnection& connection)
    {
        const QString name = message.arguments().value(1).toString();
        QVariant value;
        if (name == QLatin1String("Monitors")) {
            QList<QDBusObjectPath> paths;
            for (qsizetype i = 0; i < m_monitors.size(); ++i) {
                // Monitor paths are numbered from 1 under the path that was asked: two names on
                // /org/deepin/dde/Display1 give .../Monitor_1 and .../Monitor_2.
                paths << QDBusObjectPath(message.path() + QStringLiteral("/Monitor_%1").arg(i + 1));
            }
            value = QVariant::fromValue(paths);
        } else if (name == QLatin1String("Name")) {
            // The number after the last underscore, less one, picks the name: "Monitor_2" gives
            // index 1; a path with no number gives -1, and value() then answers an empty string.
            const int index = message.path().section(QLatin1Char('_'), -1).toInt() - 1;
            value = m_monitors.value(index);
        } else if (name == QLatin1String("version") && m_kind.startsWith(QLatin1String("portal"))) {
            value = uint(1);
        } else {
            return connection.send(message.createErrorReply(QDBusError::InvalidArgs, name));
        }
        // Wrapped in QDBusVariant so that the reply's signature is v, as Properties.Get returns.
        return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
    }

    // File each call is appended to, opened and closed again for every call.
    QString m_log;
    QString m_kind;
    QStringList m_monitors;
};

} // namespace

int main(int argc, char* argv[])
{
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fputs("usage: fake_session_services LOG (dde-new | dde-old | dde-silent-display | portal | "
                   "portal-impostor) [MONITOR ...]\n",
                   stderr);
        return 2;
    }
    const QString kind = arguments.at(2);
    QStringList names;
    // The kind picks the bus names: dde-new and dde-silent-display share the newer pair, and any
    // kind not listed, a misspelt one too, owns the portal's name.
    if (kind == QLatin1String("dde-new") || kind == QLatin1String("dde-silent-display")) {
        names = {QStringLiteral("org.deepin.dde.Appearance1"), QStringLiteral("org.deepin.dde.Display1")};
    } else if (kind == QLatin1String("dde-old")) {
        names = {QStringLiteral("com.deepin.daemon.Appearance"), QStringLiteral("com.deepin.daemon.Display")};
    } else {
        names = {QStringLiteral("org.freedesktop.portal.Desktop")};
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    Services services(arguments.at(1), kind, arguments.mid(3));
    // The object is registered before any name is claimed, so a call that arrives as soon as a
    // name appears finds a handler; either failure ends with status 1.
    if (!bus.registerVirtualObject(QStringLiteral("/"), &services, QDBusConnection::SubPath)) {
        return 1;
    }
    for (const QString& name : names) {
        if (!bus.registerService(name)) {
            return 1;
        }
    }
    // "ready" is printed only once every name is owned, and flushed because stdout to a pipe is
    // block-buffered, so a test that waits for the line can make calls at once.
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
