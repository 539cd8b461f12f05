#pragma once

#include "core/batch/Plan.h"
#include "core/catalog/ModelCatalog.h"
#include "core/follow/ConfigMatch.h"
#include "core/follow/SheetFetch.h"
#include "core/history/PriceHistory.h"
#include "core/pricecard/PriceChecks.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSize>
#include <QString>

#include <chrono>
#include <optional>

#include "core/backends/WallpaperBackend.h"

#include <vector>

namespace platform {
struct Sheet;
} // namespace platform

// A display machine that draws its own wallpaper from the shop's sheet: its row, at its screen's
// size, set as the wallpaper; what it shows and how it got there kept beside the pictures.
namespace follow {

// What this machine shows and how it got there.
struct FollowStatus {
    QString source;
    int row = 0;
    QString product;
    QString price; // as drawn, "4599元"
    bool promotion = false;
    // The promotion's window in full dates, where a date was written without a year.
    QString promotionWindow;
    QString picture;      // the file set as the wallpaper (the largest monitor's)
    QStringList pictures; // every file set, one for each size where each monitor has its own
    // The monitors each of pictures is on, as "HDMI-1、DP-1"; empty: every monitor.
    QStringList pictureMonitors;
    QDateTime shownSince; // when it was set
    QDateTime lastRead;   // the last time the sheet was read and its row drawn
    QString lastError;    // the last failure; empty after a success
    QDateTime errorSince; // since when the failures have lasted
    // The sheet's version the picture was drawn from (its ETag, its Last-Modified, or "sha256:…" of
    // its bytes) and the digest of the row itself (rowDigest), which the fleet compares with the
    // sheet's current row.
    QString sheetVersion;
    QString rowDigest;
    QStringList pricesDrawn; // every price on the picture, with its caption: "现价 4599元", "划线价 4999元"
    QStringList pictureDigests; // the SHA-256 of each of pictures, in hex
    // How the row's configuration differs from this machine's hardware ("配置不符：处理器 表格
    // i5-12400，本机 至强 十五核"); empty when it matches or was not compared.
    QString mismatch;
    QString reportProblem; // why the last report could not be written; empty when it was

    bool operator==(const FollowStatus&) const = default;
};

// The status as its file and a report hold it, and back; keys a file leaves out are empty.
QJsonObject statusJson(const FollowStatus& status);
FollowStatus statusFromJson(const QJsonObject& json);

// The status kept in folder; nothing before the first run or when it cannot be read.
std::optional<FollowStatus> loadStatus(const QString& folder);
// The status as --status says it: where it could not be written beside the pictures, the one kept
// aside for the session instead (keptAside says so).
std::optional<FollowStatus> loadLatestStatus(const QString& folder, bool* keptAside = nullptr);
// Written whole or not at all.
bool saveStatus(const QString& folder, const FollowStatus& status);
// The status in a few Chinese lines, for people.
QString statusText(const FollowStatus& status);

// The small JPEG made beside picture when it is set, for the reports and the history.
QString thumbnailPath(const QString& picture);

// The user's own folder for what this machine follows: the pictures and the status. Empty
// without a data folder (platform::userFolder says why).
QString followFolder();

// A connected monitor, named as the system names its output, and its size in its own pixels.
struct Monitor {
    QString name;
    QSize size;

    bool operator==(const Monitor&) const = default;
};

// The product and the price as job's wallpaper shows them ("4599元"; a promotion's in its window).
struct ShownGoods {
    QString product;
    QString price;
};
ShownGoods shownGoods(const batch::Job& job);

// The size a wallpaper is drawn at for a screen: its own, or empty (the page's design, which the
// desktop fits in) for a shape no wallpaper is made for.
QSize wallpaperSizeFor(QSize screen);
// The largest of monitors.
QSize largestMonitor(const std::vector<Monitor>& monitors);

struct FollowRequest {
    QString source;                    // the sheet
    QString name;                      // the host name whose row is drawn
    int row = 0;                       // or the row by its number
    QSize screen;                      // the size the wallpaper is drawn at
    std::vector<Monitor> monitors;     // each monitor, for a desktop that shows a picture on each
    QDateTime at;                      // now: what a promotion's window is read against
    bool atGiven = false;              // at was given (--at), not read from the clock
    QString folder;                    // where the pictures and the status are kept
    QString reportFolder;              // the shared folder or WebDAV address for reports; empty: none
    std::chrono::seconds every{0};     // how often the sheet is read, for the report's readers
    QString catalogSource;             // the shop's model catalog beside the sheet; empty: the saved one
    QString sheetName;                 // the workbook's sheet to read; empty: its first
    pricecard::PriceChecking checking; // how a crossed-out price is checked before it is shown
    // Where each wallpaper set is recorded; none: nowhere.
    std::shared_ptr<const history::PriceHistory> history;
    // How the row's configuration is held against this machine's, and this machine's as read for it.
    Matching matching = Matching::Off;
    QList<platform::HardwareReading> hardware;
};

struct FollowOutcome {
    bool shown = false;
    QString message; // what was set, or why nothing was: the wallpaper shown stays as it is
    FollowStatus status;
    std::vector<platform::MonitorPicture> set; // each picture and its monitor, the largest first
};

// Sets pictures as made by showRow: one on each monitor where the desktop can, else the first.
bool setPictures(const std::vector<platform::MonitorPicture>& pictures, platform::WallpaperBackend* backend);

// Reads the sheet, then, under the lock every run holds for it, draws this machine's row at the
// screen's size as the batch draws it, saves it whole under folder and sets it through backend. On
// any failure the wallpaper shown is left as it is, and the status says why and since when.
FollowOutcome followOnce(const FollowRequest& request, platform::WallpaperBackend* backend);

// The two halves of it. This machine's row of sheet as of request.at, or why there is none to draw.
struct RowReading {
    std::optional<batch::Job> job;
    QString problem;
    // What the report says the picture was drawn from: the sheet's version and the row's digest.
    QString sheetVersion{};
    QString rowDigest{};
};
RowReading readRow(const platform::Sheet& sheet, const FollowRequest& request);
// Draws job at request.screen and sets it; status is what was shown before, from what the row was
// read from (the sheet's version and the row's digest). Called under the drawing lock.
FollowOutcome showRow(const batch::Job& job, const FollowRequest& request,
                      platform::WallpaperBackend* backend, FollowStatus status, const RowReading& from = {});
// The sheet's bytes, from a file or a web server; Unchanged when the server says so.
struct SourceRead {
    enum class Kind { Read, Unchanged, Failed };
    Kind kind = Kind::Failed;
    QByteArray bytes;
    QString fileName; // what tells the sheet reader a workbook from a text file
    QString error;
    QString version{}; // of what was read: its ETag, else its Last-Modified, else "sha256:…" of it
};
// A sheet's version as the report gives it: the server's ETag, else its Last-Modified, else
// "sha256:" and the hex SHA-256 of its bytes.
QString sheetVersion(const Validators& validators, const QByteArray& bytes);
// How long a file must have stood unchanged before it is read: one being written is read once
// it is whole.
inline constexpr std::chrono::milliseconds kStillBeforeReading{1000};
// A file is read only once its size and time have not changed for quiet, and again if they
// changed while it was read; only a regular file is read, bounded like the batch's. A text sheet
// whose last line has no line end is taken as cut, from a file or a server alike.
SourceRead readSource(const QString& source, Validators& validators,
                      std::chrono::milliseconds quiet = kStillBeforeReading);
// The model catalog of a source read, or why it cannot be used, in a line naming it.
struct CatalogRead {
    std::optional<catalog::Catalog> catalog;
    QString problem;
};
CatalogRead readCatalogSource(const SourceRead& source, const QString& name);

class FileLock;
// Why a run could not take the drawing lock, in a line.
QString drawingLockProblem(const FileLock& lock);

// What a run would draw, read as it reads, with nothing drawn, set or written.
struct CheckOutcome {
    bool ok = false;
    QString message; // the row it would draw, or why it cannot
};
CheckOutcome checkFollow(const FollowRequest& request);

// How job's configuration differs from this machine's as request has read it, in a line ("配置不符：…");
// empty where it does not or request compares nothing.
QString configurationMismatch(const batch::Job& job, const FollowRequest& request);
// Why a run that matches strictly draws nothing for a row with that mismatch.
QString strictMismatchProblem(const QString& mismatch);

// Keeps status beside the pictures, and reports it in the shop's folder when the request has one,
// with what the desktop says it shows (where it can say). A report that cannot be written is said
// in the status kept, and in the next report that can be.
FollowStatus keepStatus(const FollowRequest& request, FollowStatus status,
                        const std::optional<QStringList>& shown = std::nullopt);
// Notes a failure in status, kept with the time it began; the wallpaper shown stays.
FollowOutcome failed(const FollowRequest& request, FollowStatus status, const QString& why);

} // namespace follow
