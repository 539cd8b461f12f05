#pragma once

#include "platform/HardwareReader.h"

#include <QString>
#include <QStringView>

// The words the desktop page's form labels its configuration fields with, without the colon: the
// same words name the spreadsheet's columns and the lines that read this machine's hardware.
inline constexpr QStringView kCpuLabel = u"处理器";
inline constexpr QStringView kMemoryLabel = u"内存";
inline constexpr QStringView kDiskLabel = u"硬盘";
inline constexpr QStringView kGraphicsLabel = u"显卡";
inline constexpr QStringView kDisplayLabel = u"显示器";
inline constexpr QStringView kOsLabel = u"操作系统";
inline constexpr QStringView kNetworkCardLabel = u"网卡";

inline QString hardwareLabel(platform::HardwareKind kind)
{
    switch (kind) {
    case platform::HardwareKind::Cpu:
        return kCpuLabel.toString();
    case platform::HardwareKind::Memory:
        return kMemoryLabel.toString();
    case platform::HardwareKind::Disk:
        return kDiskLabel.toString();
    case platform::HardwareKind::Graphics:
        return kGraphicsLabel.toString();
    case platform::HardwareKind::Display:
        return kDisplayLabel.toString();
    case platform::HardwareKind::OperatingSystem:
        return kOsLabel.toString();
    case platform::HardwareKind::NetworkCard:
        return kNetworkCardLabel.toString();
    }
    return {};
}
