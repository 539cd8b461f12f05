#pragma once

#include <QString>

#include <chrono>

// A lock on a file that the system lets go when its holder ends, however it ends: a run killed
// while drawing never leaves the others locked out.
namespace follow {

class FileLock {
public:
    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes it, waiting at most wait for another holder to let it go; its folder is made.
    bool lock(std::chrono::milliseconds wait = {});
    bool held() const { return m_fd >= 0 && m_held; }
    // It was not taken because another process holds it (and which, as it wrote; 0 when unknown).
    bool busy() const { return m_busy; }
    qint64 holder() const { return m_holder; }
    // Why it could not be taken otherwise, in a line naming the path and the system's reason.
    const QString& error() const { return m_error; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_held = false;
    bool m_busy = false;
    qint64 m_holder = 0;
    QString m_error;
};

// The lock that every follow run holds while it draws, sets and clears away its pictures, in folder.
QString drawingLockPath(const QString& folder);
// How long a run waits for another's drawing: its tools' deadlines, a few pictures, and room.
inline constexpr std::chrono::seconds kDrawingLockWait{90};

// Makes folder and those above it; empty, or why not with the folder that could not be made.
QString makeFolder(const QString& folder);

} // namespace follow
