#pragma once

#include "core/backends/ChildProcess.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <chrono>
#include <optional>

namespace platform {

using CommandResult = ChildOutcome;

// The programs and D-Bus services of the desktop session. Every call has a time limit, so that a
// hanging tool cannot hold up the program.
class SystemCommands {
public:
    virtual ~SystemCommands() = default;

    // Runs program with arguments as an argument vector, never through a shell.
    virtual CommandResult run(const QString& program, const QStringList& arguments) = 0;
    // Calls a method on the session bus: the reply's arguments, or nothing when it did not answer
    // or answered with an error.
    virtual std::optional<QVariantList> callDBus(const QString& service, const QString& path,
                                                 const QString& interface, const QString& method,
                                                 const QVariantList& arguments) = 0;
    // A property of an object on the session bus; arrays of strings and of object paths come as a
    // QStringList.
    virtual std::optional<QVariant> dbusProperty(const QString& service, const QString& path,
                                                 const QString& interface, const QString& name) = 0;
    // Whether a program owns the name on the session bus.
    virtual bool dbusNameHasOwner(const QString& service) = 0;
    // Calls a method of the desktop portal that answers later, through a Request object's Response
    // signal: that response (0 done, 1 cancelled, 2 failed), or nothing when none came in time.
    // The last argument is the call's options (a{sv}).
    virtual std::optional<uint> callPortalRequest(const QString& interface, const QString& method,
                                                  QVariantList arguments) = 0;
    // Whether the session bus answered the last D-Bus call: false when it could not be reached or
    // it, or the service called, did not answer in time; true when an answer came, an error too.
    // It tells "not running" from "not answering" in what staff are told.
    virtual bool busAnswered() const { return true; }
};

// Real programs and the real session bus. Each call may take perCall at most, and all calls
// together end by one deadline that starts with the object: an operation of many calls to a slow
// tool still ends in time, and once the deadline has passed every call fails at once.
class ProcessCommands final : public SystemCommands {
public:
    explicit ProcessCommands(std::chrono::milliseconds perCall = std::chrono::seconds(10),
                             std::chrono::milliseconds whole = std::chrono::seconds(20));

    CommandResult run(const QString& program, const QStringList& arguments) override;
    std::optional<QVariantList> callDBus(const QString& service, const QString& path,
                                         const QString& interface, const QString& method,
                                         const QVariantList& arguments) override;
    std::optional<QVariant> dbusProperty(const QString& service, const QString& path,
                                         const QString& interface, const QString& name) override;
    bool dbusNameHasOwner(const QString& service) override;
    std::optional<uint> callPortalRequest(const QString& interface, const QString& method,
                                          QVariantList arguments) override;
    bool busAnswered() const override { return m_busAnswered; }

private:
    QDeadlineTimer callDeadline() const;
    // The session bus, once it has shown within the deadline that it answers; nothing, and
    // busAnswered() false, when it does not.
    std::optional<QDBusConnection> sessionBus(const QDeadlineTimer& deadline);

    std::chrono::milliseconds m_perCall;
    QDeadlineTimer m_deadline;
    bool m_busAnswered = true;
};

// Whether the session bus at address (as DBUS_SESSION_BUS_ADDRESS writes it) answers a client's
// greeting by deadline. Qt's connection waits for that answer without a limit: a bus that accepts
// and never answers would hold the caller for minutes. An address of a kind it cannot try counts as
// answering.
bool busGreets(const QByteArray& address, const QDeadlineTimer& deadline);

} // namespace platform
