/*
 * Runs one external program with posix_spawn and collects its output under a deadline. Pipe and
 * Descriptor own the file descriptors, so every early return closes them; Stream drains a
 * nonblocking read end into a capped buffer; reap polls or waits for the exit status.
 * runChildProcess loops through reaping, checking the deadline, polling the pipes (and a pidfd
 * where the kernel offers one) and draining. It stops when the child ends, or when time runs out
 * and the child's process group is killed.
 */
#include "core/backends/ChildProcess.h"

#include <QFile>
#include <QStandardPaths>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {
namespace {

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    {}
    // Moves leave the source at -1, so only one owner ever closes a descriptor.
    Descriptor(Descriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

struct Pipe {
    Descriptor readEnd;
    Descriptor writeEnd;

    bool open()
    {
        std::array<int, 2> ends{};
        // O_CLOEXEC keeps these ends out of any other program this process starts; the dup2 in the
        // spawn actions gives the child copies without the flag.
        if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
            return false;
        }
        readEnd.reset(ends[0]);
        writeEnd.reset(ends[1]);
        // Only the read end is made nonblocking; the child writes to a blocking end.
        return ::fcntl(ends[0], F_SETFL, O_NONBLOCK) == 0;
    }
};

// A stream read as it comes; what passes the limit is read and dropped, so the child never
// blocks on a full pipe.
struct Stream {
    Descriptor descriptor;
    QByteArray* kept;

    // Reads what is there now; false once the writer has closed its end.
    bool drain(qsizetype limit)
    {
        std::array<char, 16384> chunk{};
        for (;;) {
            const ssize_t got = ::read(descriptor.get(), chunk.data(), chunk.size());
            if (got > 0) {
                // Bytes past the limit are read and dropped: with a limit of 65536, 60000 bytes
                // kept and 16384 read, 5536 are appended and the rest is discarded.
                const qsizetype room = limit - kept->size();
                if (room > 0) {
                    kept->append(chunk.data(), std::min<qsizetype>(room, got));
                }
                continue;
            }
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // Nothing more to read for now; the stream stays open for the next poll.
                return true;
            }
            descriptor.reset(); // end of file, or an error that reading again will not mend
            return false;
        }
    }
};

// A descriptor that becomes readable when the child ends; none where the kernel has no pidfd.
Descriptor childEndDescriptor(pid_t child)
{
#ifdef SYS_pidfd_open
    return Descriptor(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
#else
    static_cast<void>(child);
    return {};
#endif
}

// The child's exit code once it has ended; -1 for a signal. False while it still runs.
bool reap(pid_t child, bool wait, int* exitCode)
{
    int status = 0;
    pid_t got = 0;
    do {
        got = ::waitpid(child, &status, wait ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) {
        return false;
    }
    *exitCode = got == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

} // namespace

ChildOutcome runChildProcess(const QString& program, const QStringList& arguments, QDeadlineTimer deadline,
                             qsizetype outputLimit)
{
    ChildOutcome outcome;
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty() || deadline.hasExpired()) {
        return outcome;
    }
    Pipe out;
    Pipe err;
    if (!out.open() || !err.open()) {
        return outcome;
    }

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, out.writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, err.writeEnd.get(), STDERR_FILENO);
    // A group of its own, whose id is the child's: killing the group ends whatever it started.
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    // The child starts with no blocked signals and every signal at its default action, whatever
    // this process blocks or ignores.
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray path = QFile::encodeName(executable);
    std::vector<QByteArray> words;
    words.reserve(static_cast<std::size_t>(arguments.size()) + 1);
    // argv[0] is the name as given, while the spawn uses the resolved path found on PATH.
    words.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments) {
        words.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    if (::posix_spawn(&child, path.constData(), &setup.actions, &setup.attributes, argv.data(), environ) !=
        0) {
        return outcome;
    }
    outcome.started = true;
    // The parent's copies of the write ends must close, or reading would never see end of file.
    out.writeEnd.reset();
    err.writeEnd.reset();

    std::array<Stream, 2> streams{Stream{std::move(out.readEnd), &outcome.output},
                                  Stream{std::move(err.readEnd), &outcome.errors}};
    // No descriptor when pidfd_open is unavailable or fails; the loop then polls every 10 ms
    // instead.
    const Descriptor childEnd = childEndDescriptor(child);
    for (;;) {
        if (reap(child, false, &outcome.exitCode)) {
            // What it wrote before it ended; a descendant still holding the pipes is not waited for.
            for (Stream& stream : streams) {
                if (stream.descriptor.isOpen()) {
                    stream.drain(outputLimit);
                }
            }
            return outcome;
        }
        if (deadline.hasExpired()) {
            break;
        }
        // Room for both streams and the pidfd; count is how many of them are still open.
        std::array<pollfd, 3> watched{};
        nfds_t count = 0;
        for (const Stream& stream : streams) {
            if (stream.descriptor.isOpen()) {
                watched[count++] = pollfd{stream.descriptor.get(), POLLIN, 0};
            }
        }
        if (childEnd.isOpen()) {
            watched[count++] = pollfd{childEnd.get(), POLLIN, 0};
        }
        // Without a descriptor for the child's end, look again every few milliseconds.
        const qint64 left = deadline.remainingTime();
        // With a pidfd, poll can sleep up to a minute, since the child's end wakes it.
        const int wait = childEnd.isOpen() ? static_cast<int>(std::min<qint64>(left, 60000))
                                           : static_cast<int>(std::min<qint64>(left, 10));
        const int ready = ::poll(watched.data(), count, wait);
        // A poll error other than an interruption stops waiting and is treated like the deadline.
        if (ready < 0 && errno != EINTR) {
            break;
        }
        for (Stream& stream : streams) {
            if (stream.descriptor.isOpen()) {
                stream.drain(outputLimit);
            }
        }
    }
    outcome.timedOut = true;
    ::kill(-child, SIGKILL);
    reap(child, true, &outcome.exitCode);
    outcome.exitCode = -1;
    return outcome;
}

} // namespace platform
