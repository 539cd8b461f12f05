// Any bytes as a monitor's EDID and as the firmware's SMBIOS table: read within bounds, and what
// is read is sane.
#include "FuzzSupport.h"
#include "core/hardware/Edid.h"
#include "core/hardware/HardwareReader.h"
#include "core/hardware/ShopWording.h"
#include "core/hardware/Smbios.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
    if (const std::optional<platform::Monitor> monitor = platform::parseEdid(data)) {
        if (monitor->width <= 0 || monitor->height < 0 || monitor->refreshHz < 0 ||
            monitor->diagonalInches < 0 || platform::monitorText(*monitor).isEmpty()) {
            __builtin_trap();
        }
    }
    if (const std::optional<platform::MemoryModules> modules = platform::parseSmbiosMemory(data)) {
        if (modules->totalMegabytes <= 0 || modules->speed < 0) {
            __builtin_trap();
        }
    }
    return 0;
}
