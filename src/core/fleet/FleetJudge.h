#pragma once

#include "core/fleet/FleetView.h"
#include "core/fleet/ReportFiles.h"
#include "core/sheet/Sheet.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// Each machine's state, judged from what is found where the reports are, the sheet the machines
// follow and the fleet's own clock.
namespace fleet {

// The hours a shop is open each day, in minutes from midnight: from opens to closes, past midnight
// where closes is not after opens ("18:00-02:00").
struct OpeningHours {
    int opens = 0;  // 0 to 1439
    int closes = 0; // 1 to 1440 (24:00)

    bool operator==(const OpeningHours&) const = default;
};

// "09:00-21:00" as staff write it (ASCII digits, a colon of either width, "-", "–", "~", "～", "至"
// or "到" between), or nothing for anything else, an empty day ("09:00-09:00") too.
std::optional<OpeningHours> readOpeningHours(const QString& text);
// "09:00-21:00".
QString openingHoursText(const OpeningHours& hours);
// Whether the shop is open at at.
bool isOpen(const OpeningHours& hours, const QDateTime& at);
// The last time the shop opened at or before at, where it is open at at.
QDateTime openedAt(const OpeningHours& hours, const QDateTime& at);

// The sheet the machines follow, read as follow reads it, and when it last changed.
struct FleetSheet {
    QString source; // as it is shown (an address without its password)
    std::optional<platform::Sheet> sheet;
    // Its file's time, or the server's Last-Modified; invalid where the server gives none.
    QDateTime changed;
    QString problem; // why it could not be read
};
FleetSheet readFleetSheet(const QString& source, const QString& sheetName = {});

struct FleetRules {
    QDateTime now; // the fleet's own clock
    // The hours of a machine whose row does not say its own (营业时间), nor its group's; none: always open.
    std::optional<OpeningHours> hours;
    // The interval of a machine that ran once and says none of its own: the watch's default.
    std::chrono::seconds every{std::chrono::minutes(5)};
};

// Every report of listing judged against sheet (none: judged from the reports alone) as of
// rules.now, sorted by group (the ungrouped last) and host name. Each file's bytes are let go once
// parsed: a chain's reports are held once, as parsed.
FleetView judgeFleet(ReportListing listing, const FleetSheet* sheet, const FleetRules& rules);

// How many machines are in each state, in the states' order, the ones with none left out:
// "已显示 8，待更新 1，失联 1".
QString stateCounts(const QList<const Machine*>& machines);
// Whether a person has to look at anything the view shows: a machine that needs one, or a row of
// the sheet naming a machine that has no report.
bool needsPerson(const FleetView& view);

} // namespace fleet
