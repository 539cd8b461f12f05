#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// One field of the form read from this machine: its value as a shop's price card writes it, or
// why it could not be read. Never a guess.
struct HardwareField {
    QString value;
    QString problem; // one line, e.g. "读不到屏幕信息"; empty when value holds the reading

    bool isRead() const { return problem.isEmpty(); }
};

// A screen as the window system gives it, for when no monitor's EDID can be read (a virtual
// machine, a driver that keeps the monitors to itself). Plain numbers, so the reading needs no window.
struct ScreenSize {
    int width = 0; // in the screen's own pixels
    int height = 0;
    double widthMm = 0; // 0 when the window system has no size; made-up sizes are left out
    double heightMm = 0;
};

// Each reader looks below root ("/" on a real machine, a fixture tree in the tests) at the
// kernel's own files: /proc, /sys, /etc/os-release and the system's PCI ID list.
HardwareField readCpu(const QDir& root);
HardwareField readMemory(const QDir& root);
HardwareField readDisks(const QDir& root);
HardwareField readGraphics(const QDir& root);
HardwareField readDisplays(const QDir& root, const QList<ScreenSize>& screens = {});
HardwareField readOperatingSystem(const QDir& root);
HardwareField readNetworkCards(const QDir& root);

// Whether a battery powers the machine (a notebook's); a battery that powers only a device, such as
// a wireless mouse, does not count.
bool hasSystemBattery(const QDir& root = QDir(QStringLiteral("/")));

// Every field, read in one go, in the order the form and the command line list them.
enum class HardwareKind { Cpu, Memory, Disk, Graphics, Display, OperatingSystem, NetworkCard };
struct HardwareReading {
    HardwareKind kind;
    HardwareField field;
};
QList<HardwareReading> readThisMachine(const QDir& root = QDir(QStringLiteral("/")),
                                       const QList<ScreenSize>& screens = {});

} // namespace platform
