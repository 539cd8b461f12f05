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
// The same for a text beyond ASCII, which the code marks as UTF-8 (ECI 26) so that a phone does not
// guess another encoding: the mark takes a byte and a half of the room.
inline constexpr int kQrCapacityUtf8Bytes = 212;
// The light margin every reader needs round the modules, in modules.
inline constexpr int kQrQuietZone = 4;

// A QR code's modules, row by row, without the quiet zone.
struct QrSymbol {
    int version = 0;
    int width = 0;
    std::vector<bool> dark;

    bool isDark(int x, int y) const { return dark[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Whether bytes are ASCII only, which every reader reads alike without a mark.
bool isAsciiOnly(const QByteArray& bytes);

// bytes (UTF-8) in the smallest symbol of level M that holds them, as 8-bit data, after the UTF-8
// mark when they are not ASCII only; nothing when they need a larger symbol than version 10, or
// are empty.
std::optional<QrSymbol> encodeQr(const QByteArray& bytes);

// Draws symbol on a light tile filling tile (in the painter's coordinates), its quiet zone inside
// the tile, every module's edge on a whole device pixel so that it stays sharp at any size.
void drawQrTile(QPainter& painter, const QrSymbol& symbol, const QRectF& tile);

} // namespace pricecard
