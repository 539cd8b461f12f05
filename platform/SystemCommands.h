#pragma once

#include "platform/ChildProcess.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>

namespace platform {

using CommandResult = ChildOutcome;

// The programs and D-Bus services of the desktop session. Every call has a time limit, so that a
// hanging tool cannot hold up the program.
class SystemCommands {
public:
    virtual ~SystemCommands() = default;

    // Runs program with arguments as an argument vector, never through a shell.
    virtual CommandResult run(const QString& program, const QStringList& arguments) = 0;
    // Calls a method on the session bus; true when it answered without an error.
    virtual bool callDBus(const QString& service, const QString& path, const QString& interface,
                          const QString& method, const QVariantList& arguments) = 0;
};

// Real programs and the real session bus. Each call may take perCall at most, and all calls
// together end by one deadline that starts with the object: an operation of many calls to a slow
// tool still ends in time, and once the deadline has passed every call fails at once.
class ProcessCommands final : public SystemCommands {
public:
    explicit ProcessCommands(std::chrono::milliseconds perCall = std::chrono::seconds(10),
                             std::chrono::milliseconds whole = std::chrono::seconds(20));

    CommandResult run(const QString& program, const QStringList& arguments) override;
    bool callDBus(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments) override;

private:
    QDeadlineTimer callDeadline() const;

    std::chrono::milliseconds m_perCall;
    QDeadlineTimer m_deadline;
};

} // namespace platform
