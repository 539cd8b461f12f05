// Any small picture, opaque or not, at any level and filter choice: the encoder's file reads back
// as the same picture.
#include "FuzzSupport.h"
#include "core/imaging/PngDecoder.h"
#include "core/imaging/PngEncoder.h"

#include <cstring>

// Each case is kept small and always has at least one pixel; a filter choice is drawn from four
// values and a level from 1 to 12, so every pairing of level and filter must read back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const int width = data.ConsumeIntegralInRange<int>(1, 96);
    const int height = data.ConsumeIntegralInRange<int>(1, 96);
    const bool alpha = data.ConsumeBool();
    const int level = data.ConsumeIntegralInRange<int>(1, 12);
    const auto filters =
        data.PickValueInArray({imaging::PngFilters::Adaptive, imaging::PngFilters::FastToDecode,
                               imaging::PngFilters::Sub, imaging::PngFilters::Up});
    QImage picture(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* const row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // When the input runs out, ConsumeIntegral gives 0, so the rest of the pixels are
            // transparent black, or opaque black without alpha.
            const auto pixel = data.ConsumeIntegral<std::uint32_t>();
            // Without alpha the top byte is forced on, so 0x12345678 is stored as 0xFF345678; with
            // alpha, any value goes in as it is, including colour under alpha 0.
            row[x] = alpha ? pixel : (pixel | 0xFF000000u);
        }
    }
    const QByteArray png = imaging::encodePng(picture, level, filters);
    const QImage back = imaging::decodePng(png);
    // Both sides go to ARGB32, so the check compares pixel values whatever format decodePng
    // returns.
    if (back.size() != picture.size() ||
        back.convertToFormat(QImage::Format_ARGB32) != picture.convertToFormat(QImage::Format_ARGB32)) {
        __builtin_trap();
    }
    return 0;
}
