#pragma once

#include "core/fleet/ReportFiles.h"
#include "core/follow/FleetReport.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The fleet as a manager asks after it: each display machine's state against the sheet it follows.
namespace fleet {

enum class State {
    Shown,    // 已显示: the sheet's current row
    Pending,  // 待更新: the sheet changed, within the machine's interval
    Stale,    // 未更新: past two intervals since the sheet changed
    Failed,   // 失败: it tried and says why
    Mismatch, // 配置不符: the card is not this machine's configuration
    Lost,     // 失联: no report for two intervals while the shop is open
    Resting,  // 休息: outside opening hours
    Damaged,  // 报告损坏: a report that cannot be read, listed with its file
};

// "已显示", "待更新", "未更新", "失败", "配置不符", "失联", "休息", "报告损坏".
QString stateName(State state);
// The state as scripts, stored files and the page's styles name it: "shown", "pending", "stale",
// "failed", "mismatch", "lost", "resting", "damaged"; and back, nothing for another word.
QString stateCode(State state);
std::optional<State> stateFromCode(QStringView code);
// Whether a person has to look: 未更新, 失败, 配置不符, 失联, 报告损坏.
bool needsPerson(State state);

// text as it may be shown on a terminal or a page: control characters (line breaks and tabs too)
// as blanks, and the invisible marks that turn text around (U+202A–U+202E, U+2066–U+2069, U+200E,
// U+200F, U+061C) left out, so that a report cannot rewrite the lines around it.
QString printable(const QString& text);

// One machine, or one report file that could not be read.
struct Machine {
    QString host;  // from its report (or the sheet's 主机名); the file's stem for a damaged report
    QString group; // the sheet's 分组 for its row; empty: none
    State state = State::Shown;
    QString detail; // why, in a line: the error, the mismatch, "25 分钟没有报告", the file's problem
    QString reportFile; // its file's name where the reports are
    QDateTime seen;     // the share's time for its report file
    std::optional<follow::MachineReport> report;
    int sheetRow = 0; // its row in the sheet now; 0: none (not in the sheet, or no sheet given)
    QString sheetProduct;
    QString sheetPrice;
    QStringList
        flags; // what is odd about its report: "报告里的主机名“a”和文件名“b.json”不符", "报告是用 --at 写的"
};

// A row of the sheet that no machine shows.
struct UnshownRow {
    int row = 0;
    QString host; // its 主机名; empty: none
    QString product;
    QString group;
};

struct FleetView {
    QDateTime at; // the fleet's own clock
    QList<Machine> machines;
    QList<UnshownRow> unshown;
    QStringList skipped;    // what was passed over where the reports are, a line each
    QString sheetProblem;   // the sheet given could not be read: states are judged without it
    QDateTime sheetChanged; // when the sheet compared with last changed; invalid: not known, or none
    QStringList notes; // what of the sheet could not be read ("第 5 行的营业时间“9点”看不懂…")
};

} // namespace fleet
