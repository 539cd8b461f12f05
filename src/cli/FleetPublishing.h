#pragma once

#include "core/fleet/FleetAlerts.h"
#include "core/fleet/FleetView.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

namespace cli {

// What fleet does with the fleet it has judged besides printing it: the page (--html), the
// alerts to a group chat's robot (--notify, --notify-format, --notify-state), and running on
// (--watch, --every).
class FleetPublishing {
public:
    void describe(QCommandLineParser& parser) const;
    // What is wrong with these options, for a usage error; empty when they can run. source is
    // where the reports are: the alerts' memory is kept for each place and robot.
    QString read(const QCommandLineParser& parser, const QString& source);

    bool watching() const { return m_watch; }
    // Writes the page and posts the alerts for view; whether all went (what did not is said).
    bool publish(const fleet::FleetView& view);
    // Runs round (judge, print, publish) every --every until SIGTERM or SIGINT; a round under way
    // is finished first. The exit status, 0.
    int watch(const std::function<void()>& round);

private:
    QCommandLineOption m_htmlOption{
        QStringLiteral("html"),
        QStringLiteral("把展示机一览写成一个网页文件（不连网，手机和电脑都能打开），每次整个换掉。"),
        QStringLiteral("文件")};
    QCommandLineOption m_notifyOption{
        QStringLiteral("notify"),
        QStringLiteral(
            "展示机进入失败、未更新、配置不符、失联和恢复时，把消息发到这个群机器人地址（企业微信、钉钉的 "
            "webhook），每次变化只发一次；没发出的下次再发。"),
        QStringLiteral("地址")};
    QCommandLineOption m_formatOption{
        QStringLiteral("notify-format"),
        QStringLiteral(
            "与 --notify 一起用：wecom（企业微信）、dingtalk（钉钉）或 json（变化的列表，给脚本用）；"
            "默认钉钉的地址用 dingtalk，其余用 wecom。"),
        QStringLiteral("格式")};
    QCommandLineOption m_stateOption{
        QStringLiteral("notify-state"),
        QStringLiteral(
            "与 --notify 一起用：记下各展示机上次的状态和没发出的消息的文件（默认在用户数据文件夹的 "
            "fleet-alerts 里，每个报告位置和地址一个）。"),
        QStringLiteral("文件")};
    QCommandLineOption m_watchOption{
        QStringLiteral("watch"),
        QStringLiteral(
            "一直运行：每隔一段时间（--every）重新列出、写网页、发提醒；收到 SIGTERM 或 Ctrl+C 时停下。")};
    QCommandLineOption m_everyOption{
        QStringLiteral("every"),
        QStringLiteral("与 --watch 一起用：多久看一次，如 30s、5m，或秒数（10 秒到 1 天，默认 1m）。"),
        QStringLiteral("间隔")};
    QString m_html;
    QUrl m_notify;
    fleet::AlertFormat m_format = fleet::AlertFormat::WeCom;
    QString m_memory;
    bool m_watch = false;
    std::chrono::seconds m_every = std::chrono::minutes(1);
};

} // namespace cli
