#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// What the memory devices of an SMBIOS table (type 17) say; nothing for a table that cannot be
// read or lists none.
struct MemoryModules {
    qint64 totalMegabytes = 0;
    QString type;  // "DDR5", "LPDDR4X"...; empty when not said
    int speed = 0; // MT/s, as shops write MHz; 0 when not said
};
std::optional<MemoryModules> parseSmbiosMemory(const QByteArray& table);

} // namespace platform
