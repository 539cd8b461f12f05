/*
 * Encodes a QImage as a PNG file in memory, as RGBA when the source has an alpha channel and RGB
 * otherwise. filterImage converts each row to the bytes PNG stores, estimates the cost of each
 * allowed filter and writes the cheapest one with its type byte. The whole filtered buffer is
 * compressed by libdeflate in one call and wrapped in IHDR, a single IDAT and IEND, each with a
 * CRC. Any failure yields an empty QByteArray.
 */
#include "imaging/PngEncoder.h"

#include <libdeflate.h>

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace imaging {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// The values are PNG's filter type bytes and also the indexes into the costs array.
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
        // Computed in int, so 255 + 255 does not overflow before halving.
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
    // Each filtered byte counts as its distance from zero read as signed: 250 counts as min(250,
    // 6) = 6.
    unsigned cost = 0;
    // The first bpp bytes use zero for left and above-left, as the decoder assumes.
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

template <int bpp> void filterImage(const QImage& image, PngFilters filters, Bytes& filtered)
{
    const int width = image.width();
    const int length = width * bpp;
    // Both rows start as zeros, so the first row is filtered against an all-zero row above; they
    // are swapped after every row.
    std::vector<std::uint8_t> current(std::size_t(length), 0);
    std::vector<std::uint8_t> previous(std::size_t(length), 0);
    // One filter byte plus length bytes per row, matching the decoder's layout.
    filtered.resize(std::size_t(length + 1) * std::size_t(image.height()));
    std::uint8_t* out = filtered.data();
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
        const std::array<unsigned, 5> costs{
            filterCost<FilterNone, bpp>(row, above, length), filterCost<FilterSub, bpp>(row, above, length),
            filterCost<FilterUp, bpp>(row, above, length),
            filters == PngFilters::FastToDecode ? kUnused
                                                : filterCost<FilterAverage, bpp>(row, above, length),
            filters == PngFilters::FastToDecode ? kUnused : filterCost<FilterPaeth, bpp>(row, above, length)};
        // min_element returns the first minimum, so ties go to the lower filter type.
        const auto best = std::uint8_t(std::min_element(costs.begin(), costs.end()) - costs.begin());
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
        // The row just converted becomes the row above; the old row above is overwritten next
        // time.
        std::swap(current, previous);
    }
}

void appendChunk(QByteArray& png, const char type[4], const std::uint8_t* data, std::size_t size)
{
    // The length field counts only the data, not the type or the CRC.
    std::array<uchar, 4> length{};
    qToBigEndian(quint32(size), length.data());
    png.append(reinterpret_cast<const char*>(length.data()), 4);
    const qsizetype start = png.size();
    png.append(type, 4);
    png.append(reinterpret_cast<const char*>(data), qsizetype(size));
    // The CRC covers the type and the data that follow the length field.
    const std::uint32_t crc = libdeflate_crc32(0, png.constData() + start, std::size_t(png.size() - start));
    std::array<uchar, 4> check{};
    qToBigEndian(quint32(crc), check.data());
    png.append(reinterpret_cast<const char*>(check.data()), 4);
}

} // namespace

QByteArray encodePng(const QImage& source, int level, PngFilters filters)
{
    if (source.isNull()) {
        return {};
    }
    const bool alpha = source.hasAlphaChannel();
    const QImage image =
        source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32); // shares when it can
    if (image.isNull()) {
        return {};
    }
    Bytes filtered;
    if (alpha) {
        filterImage<4>(image, filters, filtered);
    } else {
        filterImage<3>(image, filters, filtered);
    }

    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(level));
    if (!compressor) {
        return {};
    }
    // Sized for the worst case, so the compression call can only fail for other reasons.
    Bytes compressed(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
    const std::size_t size = libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(),
                                                      compressed.data(), compressed.size());
    // libdeflate returns 0 when the output does not fit.
    if (size == 0) {
        return {};
    }
    Bytes().swap(filtered); // give the memory back before the file's bytes are assembled

    QByteArray png;
    png.reserve(qsizetype(size) + 64);
    png.append("\x89PNG\r\n\x1a\n", 8);
    std::array<std::uint8_t, 13> header{};
    qToBigEndian(quint32(image.width()), header.data());
    qToBigEndian(quint32(image.height()), header.data() + 4);
    header[8] = 8;             // bits per sample
    header[9] = alpha ? 6 : 2; // RGBA or RGB
    header[10] = 0;            // deflate
    // Filter method 0 allows a different one of the five filter types on each row.
    header[11] = 0;            // adaptive filtering
    header[12] = 0;            // not interlaced
    appendChunk(png, "IHDR", header.data(), header.size());
    appendChunk(png, "IDAT", compressed.data(), size);
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace imaging
