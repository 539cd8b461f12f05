#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace platform {

struct CommandResult {
    bool started = false;  // the program was found and ran
    bool timedOut = false; // it was stopped for taking too long
    int exitCode = -1;
    QByteArray output;

    bool succeeded() const { return started && !timedOut && exitCode == 0; }
};

// The programs and D-Bus services of the desktop session. Every call has a time limit, so that a
// hanging tool cannot freeze the window.
class SystemCommands {
public:
    virtual ~SystemCommands() = default;

    // Runs program with arguments as an argument vector, never through a shell.
    virtual CommandResult run(const QString& program, const QStringList& arguments) = 0;
    // Calls a method on the session bus; true when it answered without an error.
    virtual bool callDBus(const QString& service, const QString& path, const QString& interface,
                          const QString& method, const QVariantList& arguments) = 0;
};

class ProcessCommands final : public SystemCommands {
public:
    explicit ProcessCommands(int timeoutMs = 10000);

    CommandResult run(const QString& program, const QStringList& arguments) override;
    bool callDBus(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments) override;

private:
    int m_timeoutMs;
};

} // namespace platform
