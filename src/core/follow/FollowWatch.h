#pragma once

#include "core/batch/Plan.h"
#include "core/follow/Follow.h"
#include "core/sheet/Sheet.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QProcessEnvironment>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class WallpaperBackend;
}

namespace follow {

// "30s", "5m", "1h": how often the sheet is read again; nothing for anything else, or outside 10
// seconds to a day.
std::optional<std::chrono::seconds> readInterval(QStringView text);
// How often a watch reads source without --every: a sheet on a web server every minute (each read
// a conditional request, answered 304 while it is unchanged), a file every five minutes (a change
// to it is read at once anyway).
std::chrono::seconds defaultInterval(const QString& source);

// Keeps this machine's wallpaper current: the sheet is read again every interval and at once when
// its file changes, the row looked at again at every minute (a promotion starts and ends on the
// minute) and when a screen changes, and drawn only when what it would draw differs from what is
// shown. A sheet that cannot be read keeps the last good one in use.
class FollowWatch : public QObject {
    Q_OBJECT
public:
    // A backend for each setting: its tools' deadlines are counted afresh each time.
    using Backends = std::function<std::shared_ptr<platform::WallpaperBackend>()>;
    using Screens = std::function<std::vector<Monitor>()>;
    using Clock = std::function<QDateTime()>;
    using Hardware = std::function<QList<platform::HardwareReading>()>;

    FollowWatch(FollowRequest request, std::chrono::seconds every, Backends backends, Screens screens,
                Clock clock = &QDateTime::currentDateTime);
    ~FollowWatch() override;

    // Sets the last good wallpaper again (a login may have lost it), then reads the sheet.
    void start();
    // Reads the sheet again (readSource) or uses the last good one, and draws the row if it changed.
    // A wallpaper someone changed away from ours is put back, unless restoring is off.
    // A check asked for while one runs (inside a slow fetch) runs after it, once.
    void check(bool readSource);
    // The row is looked at again every tick instead of just past each minute.
    void setMinuteTick(std::chrono::milliseconds tick);
    void setRestoring(bool restoring) { m_restoring = restoring; }
    // How this machine's configuration is read for the comparison of its row, where the request
    // compares it: at the first check and again once an hour has passed by the clock, so a card put
    // in or taken out is seen the same day at the cost of a reading an hour.
    void setHardware(Hardware read) { m_readHardware = std::move(read); }

Q_SIGNALS:
    // What happened, in a line for people: a wallpaper set, or why not.
    void said(const QString& line, bool failure);

private:
    void checkOnce(bool readSource);
    void watchFile();
    // Reads the shop's model catalog and puts it in force; false when there is none to draw with.
    bool readCatalog(const std::function<void(const QString&)>& fail);
    void scheduleMinute();
    // Sets ours again when the desktop shows something else; what it shows then, where it says.
    std::optional<QStringList> restore(const FollowStatus& status);

    FollowRequest m_request;
    Backends m_backends;
    Screens m_screens;
    Clock m_clock;
    Hardware m_readHardware;
    QDateTime m_hardwareReadAt;
    QByteArray m_sheet;                      // the last sheet read whole, as its bytes
    QString m_sheetName;                     // and its name, which tells a workbook from a text file
    QString m_sheetVersion;                  // and its version, as the report gives it
    std::optional<platform::Sheet> m_parsed; // it read once, for the checks of every minute
    Validators m_validators;                 // what the web server said of it
    Validators m_catalogValidators;          // and of the model catalog
    bool m_haveCatalog = false;              // a good one was read, now or before
    std::shared_ptr<const catalog::Catalog> m_shownCatalog;
    std::optional<batch::Job> m_shownJob;
    std::vector<Monitor> m_shownMonitors;
    std::vector<platform::MonitorPicture> m_shownPictures;
    bool m_restoring = true;
    bool m_checking = false;
    bool m_checkAgain = false; // asked for while a check ran
    bool m_readAgain = false;  // and with a read of the sheet
    std::chrono::milliseconds m_minuteTick{0};
    QString m_lastProblem;
    QTimer m_every;
    QTimer m_minute;
    QTimer m_settle; // a changed file is read once it has been still a moment
    QFileSystemWatcher m_files;
};

// A backend of the session's desktop for each setting, with commands of its own whose deadlines run
// from when it is made; none where the session has no way to set a wallpaper.
FollowWatch::Backends sessionBackends(const QProcessEnvironment& session);

} // namespace follow
