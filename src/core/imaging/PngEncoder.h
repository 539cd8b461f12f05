#pragma once

#include <QByteArray>
#include <QImage>

namespace imaging {

// Compression level of encodePng: libdeflate's scale, 1 fastest to 12 smallest.
inline constexpr int kPngCompressionLevel = 1;

enum class PngFilters {
    Adaptive, // each row the one of all five filters that leaves the least to compress
    // Each row the best of None, Sub and Up: on the wallpapers users save, within 1.3 % of all five
    // in size (smaller on photographs), a third faster to write and the fastest to undo. Measured
    // with `wallpaper-bench --filters`; the table is in bench/README.md.
    FastToDecode,
    Sub, // every row the Sub filter, chosen without looking
    Up,  // every row the Up filter, chosen without looking
};

// A standard 8-bit PNG of image: RGB when it is opaque, RGBA when it has an alpha channel, its rows
// filtered as filters says. Empty when the image cannot be encoded.
// An opaque 32-bit picture handed over as the only owner of its pixels (moved in) is filtered in
// its own memory, which it leaves scrambled: a 4K or 8K wallpaper then needs no second frame.
QByteArray encodePng(QImage image, int level = kPngCompressionLevel,
                     PngFilters filters = PngFilters::FastToDecode);

} // namespace imaging
