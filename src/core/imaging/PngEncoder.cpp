#include "core/imaging/PngEncoder.h"

#include <libdeflate.h>

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace imaging {
namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

enum Filter : std::uint8_t {
    FilterNone = 0,
    FilterSub = 1,
    FilterUp = 2,
    FilterAverage = 3,
    FilterPaeth = 4
};

// The predictor of a filter for one byte, from the byte to the left (a), above (b) and above-left (c).
template <Filter kind> inline std::uint8_t predict(int a, int b, int c)
{
    if constexpr (kind == FilterSub) {
        return std::uint8_t(a);
    } else if constexpr (kind == FilterUp) {
        return std::uint8_t(b);
    } else if constexpr (kind == FilterAverage) {
        return std::uint8_t((a + b) >> 1);
    } else if constexpr (kind == FilterPaeth) {
        const int p = a + b - c;
        const int pa = std::abs(p - a);
        const int pb = std::abs(p - b);
        const int pc = std::abs(p - c);
        return std::uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
    } else {
        return 0;
    }
}

// How large a row's filtered bytes are as signed values: the usual estimate of how well it
// compresses. Nothing is stored; the winning filter is applied afterwards.
template <Filter kind, int bpp>
unsigned filterCost(const std::uint8_t* row, const std::uint8_t* above, int length)
{
    unsigned cost = 0;
    for (int i = 0; i < bpp; ++i) {
        const std::uint8_t value = std::uint8_t(row[i] - predict<kind>(0, above[i], 0));
        cost += std::min<unsigned>(value, std::uint8_t(-value));
    }
    for (int i = bpp; i < length; ++i) {
        const std::uint8_t value =
            std::uint8_t(row[i] - predict<kind>(row[i - bpp], above[i], above[i - bpp]));
        cost += std::min<unsigned>(value, std::uint8_t(-value));
    }
    return cost;
}

template <Filter kind, int bpp>
void applyFilter(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out, int length)
{
    for (int i = 0; i < bpp; ++i) {
        out[i] = std::uint8_t(row[i] - predict<kind>(0, above[i], 0));
    }
    for (int i = bpp; i < length; ++i) {
        out[i] = std::uint8_t(row[i] - predict<kind>(row[i - bpp], above[i], above[i - bpp]));
    }
}

// Where the filtered rows go: a buffer of their own, not cleared first (every byte is written
// before it is read), or the picture's own memory.
struct Filtered {
    std::unique_ptr<std::uint8_t[]> owned;
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

// Filters the rows of image into out, a row's filter byte and bytes after each other. out may be
// the image's own first byte when a filtered row is no longer than a row of pixels: filtered row y
// then ends where pixel row y + 1 begins, and each row is read into a row buffer before its
// filtered bytes are written, so nothing is overwritten before it is read.
template <int bpp> void filterImage(const QImage& image, PngFilters filters, std::uint8_t* out)
{
    const int width = image.width();
    const int length = width * bpp;
    std::vector<std::uint8_t> current(std::size_t(length), 0);
    std::vector<std::uint8_t> previous(std::size_t(length), 0);
    for (int y = 0; y < image.height(); ++y) {
        // Source pixels as the bytes PNG stores: R, G, B (and A, not premultiplied).
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* bytes = current.data();
        for (int x = 0; x < width; ++x, bytes += bpp) {
            bytes[0] = std::uint8_t(qRed(pixels[x]));
            bytes[1] = std::uint8_t(qGreen(pixels[x]));
            bytes[2] = std::uint8_t(qBlue(pixels[x]));
            if constexpr (bpp == 4) {
                bytes[3] = std::uint8_t(qAlpha(pixels[x]));
            }
        }
        const std::uint8_t* row = current.data();
        const std::uint8_t* above = previous.data();
        // The last two filters decode slowest; pictures that are decoded often can do without them.
        constexpr unsigned kUnused = ~0u;
        const bool fixed = filters == PngFilters::Sub || filters == PngFilters::Up;
        const std::array<unsigned, 5> costs =
            fixed ? std::array<unsigned, 5>{}
                  : std::array<unsigned, 5>{filterCost<FilterNone, bpp>(row, above, length),
                                            filterCost<FilterSub, bpp>(row, above, length),
                                            filterCost<FilterUp, bpp>(row, above, length),
                                            filters == PngFilters::FastToDecode
                                                ? kUnused
                                                : filterCost<FilterAverage, bpp>(row, above, length),
                                            filters == PngFilters::FastToDecode
                                                ? kUnused
                                                : filterCost<FilterPaeth, bpp>(row, above, length)};
        const auto best = filters == PngFilters::Sub ? std::uint8_t(FilterSub)
                          : filters == PngFilters::Up
                              ? std::uint8_t(FilterUp)
                              : std::uint8_t(std::min_element(costs.begin(), costs.end()) - costs.begin());
        *out++ = best;
        switch (best) {
        case FilterNone:
            applyFilter<FilterNone, bpp>(row, above, out, length);
            break;
        case FilterSub:
            applyFilter<FilterSub, bpp>(row, above, out, length);
            break;
        case FilterUp:
            applyFilter<FilterUp, bpp>(row, above, out, length);
            break;
        case FilterAverage:
            applyFilter<FilterAverage, bpp>(row, above, out, length);
            break;
        default:
            applyFilter<FilterPaeth, bpp>(row, above, out, length);
            break;
        }
        out += length;
        std::swap(current, previous);
    }
}

// Filters image's rows, in its own memory when it can (see filterImage), else into a new buffer;
// nothing when memory runs out.
Filtered filterRows(QImage& image, bool alpha, PngFilters filters)
{
    const int bpp = alpha ? 4 : 3;
    const std::size_t rowBytes = std::size_t(image.width()) * std::size_t(bpp) + 1;
    Filtered filtered;
    filtered.size = rowBytes * std::size_t(image.height());
    std::uint8_t* out = nullptr;
    // isDetached: no other QImage shares these pixels, so bits() hands them over without a copy
    // (pixels the image only borrows are copied first, as they would be for any change).
    if (image.isDetached() && rowBytes <= std::size_t(image.bytesPerLine())) {
        out = image.bits();
    } else {
        filtered.owned.reset(new (std::nothrow) std::uint8_t[filtered.size]);
        out = filtered.owned.get();
    }
    if (out == nullptr) {
        return {};
    }
    if (alpha) {
        filterImage<4>(image, filters, out);
    } else {
        filterImage<3>(image, filters, out);
    }
    filtered.bytes = out;
    return filtered;
}

// Writes a chunk's length and type at at, for data that follows them; returns where the data goes.
char* beginChunk(char* at, const char type[4], std::size_t size)
{
    qToBigEndian(quint32(size), at);
    std::copy_n(type, 4, at + 4);
    return at + 8;
}

// Writes the check of the chunk whose length starts at start; returns where the next chunk goes.
char* endChunk(char* start, std::size_t size)
{
    const std::uint32_t crc = libdeflate_crc32(0, start + 4, size + 4);
    qToBigEndian(quint32(crc), start + 8 + size);
    return start + 12 + size;
}

// A compressor for each thread and level, made once: making one costs as much as a small picture.
libdeflate_compressor* compressorFor(int level)
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
    thread_local int compressorLevel = -1;
    if (!compressor || compressorLevel != level) {
        compressor.reset(libdeflate_alloc_compressor(level));
        compressorLevel = compressor ? level : -1;
    }
    return compressor.get();
}

} // namespace

QByteArray encodePng(QImage image, int level, PngFilters filters)
{
    if (image.isNull()) {
        return {};
    }
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != format) {
        image.convertTo(format);
        if (image.isNull()) {
            return {};
        }
    }
    Filtered filtered = filterRows(image, alpha, filters);
    if (filtered.bytes == nullptr) {
        return {};
    }
    libdeflate_compressor* const compressor = compressorFor(level);
    if (compressor == nullptr) {
        return {};
    }

    // The file's bytes in one buffer, the compressed rows written straight into their chunk. The
    // room left over at the end is never touched, so it costs no memory.
    constexpr std::size_t kSignature = 8;
    constexpr std::size_t kHeader = 12 + 13;
    constexpr std::size_t kEnd = 12;
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, filtered.size);
    QByteArray png(qsizetype(kSignature + kHeader + 12 + bound + kEnd), Qt::Uninitialized);
    char* at = png.data();
    at = std::copy_n("\x89PNG\r\n\x1a\n", kSignature, at);

    char* const header = at;
    auto* const fields = reinterpret_cast<std::uint8_t*>(beginChunk(header, "IHDR", 13));
    qToBigEndian(quint32(image.width()), fields);
    qToBigEndian(quint32(image.height()), fields + 4);
    fields[8] = 8;             // bits per sample
    fields[9] = alpha ? 6 : 2; // RGBA or RGB
    fields[10] = 0;            // deflate
    fields[11] = 0;            // adaptive filtering
    fields[12] = 0;            // not interlaced
    at = endChunk(header, 13);

    char* const data = at;
    char* const compressed = beginChunk(data, "IDAT", 0);
    const std::size_t size =
        libdeflate_zlib_compress(compressor, filtered.bytes, filtered.size, compressed, bound);
    if (size == 0) {
        return {};
    }
    // Give the memory back before the file is written.
    filtered = {};
    image = QImage();
    qToBigEndian(quint32(size), data);
    at = endChunk(data, size);

    char* const end = at;
    beginChunk(end, "IEND", 0);
    at = endChunk(end, 0);
    png.truncate(at - png.constData());
    return png;
}

} // namespace imaging
