#pragma once

#include <QByteArray>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace pricecard {

// The largest code a price card draws: version 10 at error correction level M, 57 modules a side,
// which holds 213 bytes and still reads from across a shop at the size the card gives it.
inline constexpr int kLargestQrVersion = 10;
inline constexpr int kQrCapacityBytes = 213;
// The light margin every reader needs round the modules, in modules.
inline constexpr int kQrQuietZone = 4;

// A QR code's modules, row by row, without the quiet zone.
struct QrSymbol {
    int version = 0;
    int width = 0;
    std::vector<bool> dark;

    bool isDark(int x, int y) const { return dark[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// bytes in the smallest symbol of level M that holds them, as 8-bit data; nothing when they need a
// larger symbol than version 10, or are empty.
std::optional<QrSymbol> encodeQr(const QByteArray& bytes);

// Draws symbol on a light tile filling tile (in the painter's coordinates), its quiet zone inside
// the tile, every module's edge on a whole device pixel so that it stays sharp at any size.
void drawQrTile(QPainter& painter, const QrSymbol& symbol, const QRectF& tile);

} // namespace pricecard
