/*
 * Walks a raw SMBIOS structure table and totals the memory devices (type 17) it lists. It also
 * takes the memory type from the first counted device and the highest speed any device reports.
 * Each structure is a formatted part whose length is in its second byte, followed by a string set
 * that ends in two zero bytes. The walk stops at the end-of-table structure, at a structure too
 * short or running past the data, or when the strings never end.
 */
#include "core/hardware/Smbios.h"

#include <QHash>
#include <QtEndian>

#include <cstring>

namespace platform {

std::optional<MemoryModules> parseSmbiosMemory(const QByteArray& table)
{
    MemoryModules modules;
    const auto* const bytes = reinterpret_cast<const uchar*>(table.constData());
    const qsizetype size = table.size();
    qsizetype offset = 0;
    bool anyDevice = false;
    // A structure header needs 4 bytes: type, length and a two-byte handle.
    while (offset + 4 <= size) {
        const uchar type = bytes[offset];
        const uchar length = bytes[offset + 1];
        if (length < 4 || offset + length > size) {
            break; // a structure that runs past the table: the rest cannot be trusted
        }
        // Devices whose formatted part ends before offset 0x17 are skipped but still stepped over,
        // so later devices are still read.
        if (type == 17 && length >= 0x17) { // through the speed field of SMBIOS 2.3
            const uchar* const device = bytes + offset;
            // The size word counts MB by default. 0x7FFF sends the reader to the 32-bit extended
            // size at 0x1C, and a set top bit means the rest counts KiB.
            quint32 megabytes = qFromLittleEndian<quint16>(device + 0x0C);
            if (megabytes == 0x7FFF && length >= 0x20) {
                megabytes = qFromLittleEndian<quint32>(device + 0x1C) & 0x7FFFFFFF;
            } else if (megabytes & 0x8000) {
                // A KiB count is turned into whole MB, so a module under 1024 KiB counts as 0 and
                // is then skipped below.
                megabytes = (megabytes & 0x7FFF) / 1024; // given in KiB
            }
            // A size of 0 or 0xFFFF marks an empty or unknown slot, which adds nothing.
            if (megabytes != 0 && megabytes != 0xFFFF) {
                anyDevice = true;
                modules.totalMegabytes += megabytes;
                static const QHash<uchar, QString> kTypes{
                    {0x12, QStringLiteral("DDR")},    {0x13, QStringLiteral("DDR2")},
                    {0x18, QStringLiteral("DDR3")},   {0x1A, QStringLiteral("DDR4")},
                    {0x1B, QStringLiteral("LPDDR")},  {0x1C, QStringLiteral("LPDDR2")},
                    {0x1D, QStringLiteral("LPDDR3")}, {0x1E, QStringLiteral("LPDDR4")},
                    {0x22, QStringLiteral("DDR5")},   {0x23, QStringLiteral("LPDDR5")},
                };
                // Only the first counted device sets the type; a type byte missing from the table
                // leaves it empty so a later device can set it.
                if (modules.type.isEmpty()) {
                    modules.type = kTypes.value(device[0x12]);
                }
                const int speed = length >= 0x22 ? qFromLittleEndian<quint16>(device + 0x20) : 0;
                const int rated = qFromLittleEndian<quint16>(device + 0x15);
                // The configured speed at 0x20 is preferred, then the rated speed at 0x15. 0xFFFF
                // is treated as unknown and gives 0.
                const int best = speed > 0 && speed != 0xFFFF ? speed : (rated != 0xFFFF ? rated : 0);
                modules.speed = std::max(modules.speed, best);
            }
        }
        if (type == 127) {
            break; // end of table
        }
        // The strings follow the formatted part and end with two zero bytes.
        qsizetype next = offset + length;
        // Scans from the end of the formatted part for the double zero that ends its strings. A
        // structure with no strings still has the two zeros right after it.
        while (next + 1 < size && !(bytes[next] == 0 && bytes[next + 1] == 0)) {
            ++next;
        }
        // If no terminator is found before the data ends, there is no next structure to read.
        if (next + 1 >= size) {
            break;
        }
        offset = next + 2;
    }
    // If no slot holds memory, the result is nothing rather than a zero total.
    if (!anyDevice) {
        return std::nullopt;
    }
    return modules;
}

} // namespace platform
