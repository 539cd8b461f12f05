#include "core/pricecard/QrCode.h"

#include <QPainter>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace pricecard {

std::optional<QrSymbol> encodeQr(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kQrCapacityBytes) {
        return std::nullopt;
    }
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || code->version > kLargestQrVersion) {
        return std::nullopt;
    }
    QrSymbol symbol;
    symbol.version = code->version;
    symbol.width = code->width;
    const auto modules = std::size_t(code->width) * std::size_t(code->width);
    symbol.dark.resize(modules);
    for (std::size_t i = 0; i < modules; ++i) {
        symbol.dark[i] = (code->data[i] & 1) != 0; // the lowest bit: dark
    }
    return symbol;
}

void drawQrTile(QPainter& painter, const QrSymbol& symbol, const QRectF& tile)
{
    painter.save();
    // Drawn in the device's pixels: the tile where the painter's transform puts it, the modules
    // whole pixels inside it.
    const QRectF area = painter.transform().mapRect(tile);
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect light = area.toAlignedRect();
    painter.fillRect(light, Qt::white);
    const int side = symbol.width + 2 * kQrQuietZone;
    const int module = std::max(1, int(std::floor(std::min(area.width(), area.height()) / side)));
    const int code = module * symbol.width;
    const QPoint origin(light.left() + (light.width() - code) / 2, light.top() + (light.height() - code) / 2);
    for (int y = 0; y < symbol.width; ++y) {
        for (int x = 0; x < symbol.width; ++x) {
            if (symbol.isDark(x, y)) {
                painter.fillRect(QRect(origin + QPoint(x * module, y * module), QSize(module, module)),
                                 Qt::black);
            }
        }
    }
    painter.restore();
}

} // namespace pricecard
