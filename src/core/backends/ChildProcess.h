#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

namespace platform {

struct ChildOutcome {
    bool started = false;  // the program was found and ran
    bool timedOut = false; // it was stopped, with everything it started, at the deadline
    int exitCode = -1;     // -1 when it ended on a signal
    QByteArray output;     // the start of its standard output, at most the limit asked for
    QByteArray errors;     // the start of its standard error, likewise

    bool succeeded() const { return started && !timedOut && exitCode == 0; }
};

// Runs the program found on PATH with arguments as an argument vector, never through a shell,
// with standard input from /dev/null. It runs in a process group of its own; at the deadline the
// whole group is killed, so nothing it started outlives it. Its output is read as it comes and
// only the first outputLimit bytes of each stream are kept, however much it writes. Safe to call
// from any thread.
ChildOutcome runChildProcess(const QString& program, const QStringList& arguments, QDeadlineTimer deadline,
                             qsizetype outputLimit = 64 * 1024);

} // namespace platform
