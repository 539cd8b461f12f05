#pragma once

#include <QByteArray>
#include <QImage>

namespace imaging {

// Compression level of encodePng: libdeflate's scale, 1 fastest to 12 smallest.
inline constexpr int kPngCompressionLevel = 1;

enum class PngFilters {
    Adaptive,     // every filter, the smallest file
    FastToDecode, // only the filters that are undone fastest: for pictures read at every start
};

// A standard 8-bit PNG of image: RGB when it is opaque, RGBA when it has an alpha channel. Each
// row gets the filter that leaves the least to compress. Empty when the image cannot be encoded.
QByteArray encodePng(const QImage& image, int level = kPngCompressionLevel,
                     PngFilters filters = PngFilters::Adaptive);

} // namespace imaging
