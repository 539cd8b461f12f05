#pragma once

#include "core/follow/Follow.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>

// What each display machine shows, written by each into a folder the shop shares, and read back
// as one list.
namespace follow {

// Writes host's status into folder as "<host>.json", whole or not at all; every is how often it
// reads its sheet, so that a reader can tell a machine that has stopped reporting.
bool writeReport(const QString& folder, const QString& host, const FollowStatus& status,
                 std::chrono::seconds every, const QDateTime& at);

// One machine's line of the list.
struct FleetLine {
    QString host;
    QString product;
    QString price;
    QDateTime reportedAt;
    QString state; // "正常", "促销中", "出错：…", "失联：25 分钟没有报告"
};

// Every report in folder as of now, by host name; a machine silent for two of its intervals (five
// minutes for one that does not watch) is marked. Files that are no report are left out.
QList<FleetLine> readFleet(const QString& folder, const QDateTime& now);

// The list as a table for a terminal: 主机名 商品 价格 更新时间 状态.
QString fleetText(const QList<FleetLine>& lines);

} // namespace follow
