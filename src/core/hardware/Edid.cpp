/*
 * Reads a monitor's EDID blob into a Monitor holding its native mode, highest refresh rate and
 * diagonal. parseEdid needs a 128-byte base block with the fixed header and a byte sum of zero. It
 * then walks the base block's four 18-byte descriptors and the detailed timings of each CTA
 * extension present. The first valid timing gives the native resolution and, where given, the size
 * in millimetres; every timing and any range-limit descriptor may raise the refresh rate.
 */
#include "core/hardware/Edid.h"

#include <QtEndian>

#include <cmath>

namespace platform {

double diagonalInches(double widthMm, double heightMm)
{
    // Rounded to tenths: 527 × 296 mm has a hypotenuse of about 604.4 mm, which is 23.797 inches
    // and is shown as 23.8.
    return std::round(std::hypot(widthMm, heightMm) / 25.4 * 10.0) / 10.0;
}

std::optional<Monitor> parseEdid(const QByteArray& edid)
{
    if (edid.size() < 128) {
        return std::nullopt;
    }
    const auto* const bytes = reinterpret_cast<const uchar*>(edid.constData());
    static constexpr uchar kHeader[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    // All 128 base bytes, summed with wrapping modulo 256, must come to zero.
    uchar sum = 0;
    for (int i = 0; i < 128; ++i) {
        sum = uchar(sum + bytes[i]);
    }
    if (std::memcmp(bytes, kHeader, sizeof kHeader) != 0 || sum != 0) {
        return std::nullopt;
    }
    Monitor monitor;
    // Bytes 21 and 22 are taken as centimetres; a preferred timing that gives millimetres replaces
    // them.
    double widthMm = bytes[21] * 10.0;
    double heightMm = bytes[22] * 10.0;
    // Detailed timings: each block of 128 bytes the blob holds, the base block's four and those of
    // CTA extensions.
    const auto readTiming = [&](const uchar* timing, bool preferred) {
        const int clock = qFromLittleEndian<quint16>(timing) * 10000; // Hz
        if (clock == 0) {
            return false;
        }
        const int hActive = timing[2] | ((timing[4] & 0xF0) << 4);
        const int hBlank = timing[3] | ((timing[4] & 0x0F) << 8);
        const int vActive = timing[5] | ((timing[7] & 0xF0) << 4);
        const int vBlank = timing[6] | ((timing[7] & 0x0F) << 8);
        if (hActive + hBlank == 0 || vActive + vBlank == 0) {
            return false;
        }
        // The clock over the pixels in a whole frame: 148.5 MHz over 2200 × 1125 gives 60 Hz.
        const double refresh = double(clock) / (double(hActive + hBlank) * (vActive + vBlank));
        monitor.refreshHz = std::max(monitor.refreshHz, int(std::lround(refresh)));
        if (preferred) {
            monitor.width = hActive;
            monitor.height = vActive;
            const int hMm = timing[12] | ((timing[14] & 0xF0) << 4);
            const int vMm = timing[13] | ((timing[14] & 0x0F) << 8);
            if (hMm > 0 && vMm > 0) {
                widthMm = hMm;
                heightMm = vMm;
            }
        }
        return true;
    };
    bool first = true;
    for (int descriptor = 54; descriptor < 126; descriptor += 18) {
        const uchar* const block = bytes + descriptor;
        // Only the first descriptor that parses as a timing is taken as preferred; a non-timing
        // descriptor before it leaves that role free.
        if (readTiming(block, first)) {
            first = false;
        } else if (block[3] == 0xFD) { // range limits: the highest vertical rate
            const int offsets = block[4];
            // Bit 0x02 of the offsets byte adds 255 to the stored rate.
            const int highest = block[6] + ((offsets & 0x02) ? 255 : 0);
            monitor.refreshHz = std::max(monitor.refreshHz, highest);
        }
    }
    // Capped by the blocks actually present, so a count larger than the blob never reads past its
    // end.
    const int extensions = std::min<int>(bytes[126], int(edid.size() / 128) - 1);
    for (int extension = 1; extension <= extensions; ++extension) {
        const uchar* const block = bytes + 128 * extension;
        if (block[0] != 0x02 || block[2] < 4 || block[2] > 127) {
            continue; // not a CTA extension
        }
        // Timings run from the offset held in byte 2 and stop before byte 127.
        for (int descriptor = block[2]; descriptor + 18 <= 127; descriptor += 18) {
            readTiming(block + descriptor, false);
        }
    }
    // A blob with no valid timing has no native mode and is rejected.
    if (monitor.width == 0) {
        return std::nullopt;
    }
    if (widthMm > 0 && heightMm > 0) {
        monitor.diagonalInches = diagonalInches(widthMm, heightMm);
    }
    return monitor;
}

} // namespace platform
