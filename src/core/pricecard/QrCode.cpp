#include "core/pricecard/QrCode.h"

#include <QPainter>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pricecard {

namespace {

using Code = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

// UTF-8 behind its ECI mark: without it a reader takes the bytes for Latin-1 or guesses.
Code encodeMarkedUtf8(const QByteArray& bytes)
{
    constexpr unsigned int kUtf8Eci = 26;
    const std::unique_ptr<QRinput, decltype(&QRinput_free)> input(QRinput_new2(0, QR_ECLEVEL_M),
                                                                  &QRinput_free);
    if (!input || QRinput_appendECIheader(input.get(), kUtf8Eci) != 0 ||
        QRinput_append(input.get(), QR_MODE_8, int(bytes.size()),
                       reinterpret_cast<const unsigned char*>(bytes.constData())) != 0) {
        return Code(nullptr, &QRcode_free);
    }
    return Code(QRcode_encodeInput(input.get()), &QRcode_free);
}

} // namespace

bool isAsciiOnly(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

std::optional<QrSymbol> encodeQr(const QByteArray& bytes)
{
    const bool ascii = isAsciiOnly(bytes);
    if (bytes.isEmpty() || bytes.size() > (ascii ? kQrCapacityBytes : kQrCapacityUtf8Bytes)) {
        return std::nullopt;
    }
    // ASCII as it always was, so that a code already on a screen stays the same.
    const Code code = ascii
                          ? Code(QRcode_encodeData(int(bytes.size()),
                                                   reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                   0, QR_ECLEVEL_M),
                                 &QRcode_free)
                          : encodeMarkedUtf8(bytes);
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
