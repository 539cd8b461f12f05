#pragma once

#include "core/follow/Follow.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>

#include <chrono>
#include <optional>

// What each display machine shows, written by each where the shop's machines report (a shared
// folder), and read back as one list.
namespace follow {

// One monitor's picture as a report tells it.
struct ShownPicture {
    QString monitor;      // the output's name; empty on a desktop with one picture for all
    QSize size;           // the picture's own
    QString sha256;       // of the file set, in hex
    QByteArray thumbnail; // a JPEG about 320 pixels wide; empty when none could be made

    bool operator==(const ShownPicture&) const = default;
};

// A wallpaper set, as the machine's history keeps it: the last day's go with each report, so that
// the fleet's host can keep a chain's record.
struct ShownEntry {
    QDateTime at;
    int row = 0;
    QString product;
    QString price;
    QString sha256;

    bool operator==(const ShownEntry&) const = default;
};

// A machine's report: its status and what is on its screen.
struct MachineReport {
    QString host;
    FollowStatus status;
    // The moment the machine says it wrote this: for people to read, never to judge a report's age
    // by (the share's own time for the file does that).
    QDateTime reportedAt;
    std::chrono::seconds every{0}; // how often it reads its sheet; 0: it ran once
    bool atGiven = false;          // written by a run given --at: its moments are not the clock's
    QList<ShownPicture> pictures;  // the largest monitor's first
    bool stillShown = true;        // the desktop still shows what was set
    QList<ShownEntry> lastDay;
    QString reportProblem; // why the report before this one could not be written; empty: it was

    bool operator==(const MachineReport&) const = default;
};

// A report as its file holds it: UTF-8 JSON, thumbnails in base64.
QByteArray reportBytes(const MachineReport& report);
// A report read back, or why the bytes are none ("不是 JSON", "没有主机名", …); every text in it
// as the file had it: whoever shows it makes it safe for where it goes.
struct ReportReading {
    std::optional<MachineReport> report;
    QString problem;
};
ReportReading parseReport(const QByteArray& bytes);

// The largest report a machine writes and the fleet reads: the last day's entries, then the
// thumbnails of the smaller monitors, are left out of one that would be larger.
inline constexpr qint64 kLargestReportBytes = 64 * 1024;
// report as its file holds it, within kLargestReportBytes: what had to be left out for that is
// left out of report too.
QByteArray boundedReportBytes(MachineReport& report);

// Writes report into folder as "<host>.json", whole or not at all; report.every is how often it
// reads its sheet, so that a reader can tell a machine that has stopped reporting. folder may be an
// http(s):// address of a WebDAV collection, written by putReport. Empty, or why it could not be
// written, in a line.
QString writeReport(const QString& folder, MachineReport report);

} // namespace follow
