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
    // Drawn in the device's pixels: the tile where the painter's transform puts it, each module's
    // edges on whole pixels, so that no edge is a grey blur whatever the scale.
    const QRect light = painter.transform().mapRect(tile).toAlignedRect();
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(light, Qt::white);
    const qreal module = qreal(std::min(light.width(), light.height())) / (symbol.width + 2 * kQrQuietZone);
    const QPointF origin(light.left() + (light.width() - module * symbol.width) / 2,
                         light.top() + (light.height() - module * symbol.width) / 2);
    const auto edge = [module](qreal from, int index) {
        return int(std::lround(from + index * module));
    };
    for (int y = 0; y < symbol.width; ++y) {
        const int top = edge(origin.y(), y);
        const int bottom = edge(origin.y(), y + 1);
        for (int x = 0; x < symbol.width;) {
            if (!symbol.isDark(x, y)) {
                ++x;
                continue;
            }
            int run = x; // a row's dark modules side by side in one fill
            while (run < symbol.width && symbol.isDark(run, y)) {
                ++run;
            }
            const int left = edge(origin.x(), x);
            painter.fillRect(QRect(left, top, edge(origin.x(), run) - left, bottom - top), Qt::black);
            x = run;
        }
    }
    painter.restore();
}

} // namespace pricecard
