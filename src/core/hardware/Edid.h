#pragma once

#include <QByteArray>

#include <optional>

namespace platform {

// What a monitor's EDID says; nothing for a blob that is too short or fails its checksum.
struct Monitor {
    double diagonalInches = 0; // 0 when the monitor gives no size
    int width = 0;             // the native (preferred) mode
    int height = 0;
    int refreshHz = 0; // the highest it offers
};
std::optional<Monitor> parseEdid(const QByteArray& edid);

// A screen's diagonal from its width and height, to a tenth of an inch as monitors are sold.
double diagonalInches(double widthMm, double heightMm);

} // namespace platform
