#include "core/imaging/PngDecoder.h"

#include <libdeflate.h>

#include <QRgba64>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace imaging {
namespace {

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const
    {
        libdeflate_free_decompressor(decompressor);
    }
};

// Written without branches: on noisy pictures the choice is unpredictable.
inline int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int bOrC = pb <= pc ? b : c;
    return ((pa <= pb) & (pa <= pc)) ? a : bOrC;
}

// Undoes a row's filter from src into dst (which may be src); false for an unknown filter type. The pixel to
// the left and the one above it are carried in registers: each byte depends on the one before, and reading it
// back from memory would stall every step.
template <int bpp>
bool unfilterRow(std::uint8_t filter, const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* above,
                 int length)
{
    int left[bpp] = {};
    int upLeft[bpp] = {};
    switch (filter) {
    case 0:
        if (dst != src) {
            std::memcpy(dst, src, std::size_t(length));
        }
        return true;
    case 1:
        for (int i = 0; i < length; i += bpp) {
            for (int k = 0; k < bpp; ++k) {
                left[k] = (src[i + k] + left[k]) & 0xFF;
                dst[i + k] = std::uint8_t(left[k]);
            }
        }
        return true;
    case 2:
        for (int i = 0; i < length; ++i) {
            dst[i] = std::uint8_t(src[i] + above[i]);
        }
        return true;
    case 3:
        for (int i = 0; i < length; i += bpp) {
            for (int k = 0; k < bpp; ++k) {
                left[k] = (src[i + k] + ((left[k] + above[i + k]) >> 1)) & 0xFF;
                dst[i + k] = std::uint8_t(left[k]);
            }
        }
        return true;
    case 4:
        for (int i = 0; i < length; i += bpp) {
            for (int k = 0; k < bpp; ++k) {
                const int up = above[i + k];
                left[k] = (src[i + k] + paeth(left[k], up, upLeft[k])) & 0xFF;
                upLeft[k] = up;
                dst[i + k] = std::uint8_t(left[k]);
            }
        }
        return true;
    default:
        return false;
    }
}

// bpp is the bytes of one pixel: 3 or 4 for 8-bit RGB or RGBA, 6 or 8 for 16-bit.
template <int bpp> QImage unfilterImage(std::uint8_t* data, int width, int height)
{
    constexpr bool wide = bpp >= 6;
    constexpr bool alpha = bpp == 4 || bpp == 8;
    const QImage::Format format = wide ? (alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64)
                                       : (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QImage image(width, height, format);
    if (image.isNull()) {
        return {};
    }
    const int length = width * bpp;
    const std::vector<std::uint8_t> zeros(std::size_t(length), 0);
    const std::uint8_t* above = zeros.data();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* const line = data + std::size_t(y) * std::size_t(length + 1);
        std::uint8_t* const row = line + 1;
        if (!unfilterRow<bpp>(line[0], row, row, above, length)) {
            return {};
        }
        const std::uint8_t* bytes = row;
        if constexpr (wide) {
            // Samples are big-endian 16-bit values.
            auto* pixels = reinterpret_cast<QRgba64*>(image.scanLine(y));
            const auto sample = [&bytes](int k) {
                return quint16((bytes[2 * k] << 8) | bytes[2 * k + 1]);
            };
            for (int x = 0; x < width; ++x, bytes += bpp) {
                pixels[x] = QRgba64::fromRgba64(sample(0), sample(1), sample(2), alpha ? sample(3) : 0xFFFF);
            }
        } else {
            auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x, bytes += bpp) {
                pixels[x] = qRgba(bytes[0], bytes[1], bytes[2], alpha ? bytes[3] : 255);
            }
        }
        above = row;
    }
    return image;
}

// An 8-bit RGB picture inflated into the end of its own pixels: a filtered row (3 bytes a pixel and
// the filter's) is shorter than a row of pixels (4), so with the filtered rows at the end, pixel
// row y ends where filtered row y + 1 begins at the latest, and each filtered row is undone into a
// row buffer before its pixels are written. The picture needs no second frame.
QImage inflateRgbInPlace(libdeflate_decompressor* decompressor, std::span<const std::uint8_t> compressed,
                         int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    const int length = width * 3;
    const std::size_t filteredSize = std::size_t(height) * std::size_t(length + 1);
    std::uint8_t* const pixels = image.bits();
    std::uint8_t* const filtered = pixels + image.sizeInBytes() - filteredSize;
    std::size_t produced = 0;
    if (libdeflate_zlib_decompress(decompressor, compressed.data(), compressed.size(), filtered, filteredSize,
                                   &produced) != LIBDEFLATE_SUCCESS ||
        produced != filteredSize) {
        return {};
    }
    std::vector<std::uint8_t> current(std::size_t(length), 0);
    std::vector<std::uint8_t> above(std::size_t(length), 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* const line = filtered + std::size_t(y) * std::size_t(length + 1);
        if (!unfilterRow<3>(line[0], line + 1, current.data(), above.data(), length)) {
            return {};
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint8_t* bytes = current.data();
        for (int x = 0; x < width; ++x, bytes += 3) {
            out[x] = qRgb(bytes[0], bytes[1], bytes[2]);
        }
        std::swap(current, above);
    }
    return image;
}

// writable: the same bytes when they may be rearranged, else null.
QImage decodePngBytes(const std::uint8_t* data, std::size_t size, std::uint8_t* writable)
{
    if (size < 8 || std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) != 0) {
        return {};
    }
    int width = 0;
    int height = 0;
    int bpp = 0;
    // The compressed stream, as one span when it comes in one IDAT chunk (read in place), else
    // gathered from all of them.
    std::vector<std::span<const std::uint8_t>> idat;
    bool ended = false;
    for (std::size_t at = 8; at + 12 <= size && !ended;) {
        const std::size_t length = qFromBigEndian<quint32>(data + at);
        if (length > size - at - 12) {
            return {};
        }
        const std::uint8_t* const type = data + at + 4;
        const std::uint8_t* const body = data + at + 8;
        if (libdeflate_crc32(0, type, length + 4) != qFromBigEndian<quint32>(body + length)) {
            return {};
        }
        const auto is = [type](const char* name) {
            return std::memcmp(type, name, 4) == 0;
        };
        if (is("IHDR")) {
            // 8 or 16 bits per sample, RGB or RGBA, deflate, standard filters, no interlacing.
            if (length != 13 || (body[8] != 8 && body[8] != 16) || (body[9] != 2 && body[9] != 6) ||
                body[10] != 0 || body[11] != 0 || body[12] != 0) {
                return {};
            }
            width = int(qFromBigEndian<quint32>(body));
            height = int(qFromBigEndian<quint32>(body + 4));
            bpp = (body[9] == 6 ? 4 : 3) * (body[8] / 8);
            if (width <= 0 || height <= 0 || width > 32768 || height > 32768) {
                return {};
            }
        } else if (is("IDAT")) {
            idat.emplace_back(body, length);
        } else if (is("IEND")) {
            ended = true;
        } else if (is("PLTE") || is("tRNS")) {
            return {}; // a palette or a transparent colour: left to the general decoder
        } else if ((type[0] & 0x20) == 0) {
            return {}; // another chunk that is critical to the picture
        }
        at += length + 12;
    }
    if (!ended || bpp == 0 || idat.empty()) {
        return {};
    }
    std::vector<std::uint8_t> gathered;
    std::span<const std::uint8_t> compressed = idat.front();
    if (idat.size() > 1 && writable != nullptr) {
        // The chunks' data moved down over the chunk headers between them: one stream, no copy.
        std::uint8_t* const start = writable + (idat.front().data() - data);
        std::size_t total = 0;
        for (const std::span<const std::uint8_t> chunk : idat) {
            std::memmove(start + total, writable + (chunk.data() - data), chunk.size());
            total += chunk.size();
        }
        compressed = {start, total};
    } else if (idat.size() > 1) {
        // Reserved whole: grown chunk by chunk, the copy would take up to twice its size.
        std::size_t total = 0;
        for (const std::span<const std::uint8_t> chunk : idat) {
            total += chunk.size();
        }
        gathered.reserve(total);
        for (const std::span<const std::uint8_t> chunk : idat) {
            gathered.insert(gathered.end(), chunk.begin(), chunk.end());
        }
        compressed = gathered;
    }
    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) {
        return {};
    }
    if (bpp == 3) {
        return inflateRgbInPlace(decompressor.get(), compressed, width, height);
    }
    // Left uninitialised: the decompressor writes every byte, and clearing megabytes first costs
    // about a fifth of the decompression.
    const std::size_t filteredSize = std::size_t(height) * (std::size_t(width) * std::size_t(bpp) + 1);
    const std::unique_ptr<std::uint8_t[]> filtered(new (std::nothrow) std::uint8_t[filteredSize]);
    if (!filtered) {
        return {};
    }
    std::size_t produced = 0;
    if (libdeflate_zlib_decompress(decompressor.get(), compressed.data(), compressed.size(), filtered.get(),
                                   filteredSize, &produced) != LIBDEFLATE_SUCCESS ||
        produced != filteredSize) {
        return {};
    }
    std::vector<std::uint8_t>().swap(gathered);
    switch (bpp) {
    case 3:
        return unfilterImage<3>(filtered.get(), width, height);
    case 4:
        return unfilterImage<4>(filtered.get(), width, height);
    case 6:
        return unfilterImage<6>(filtered.get(), width, height);
    default:
        return unfilterImage<8>(filtered.get(), width, height);
    }
}

} // namespace

QImage decodePng(const QByteArray& bytes)
{
    return decodePngBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                          nullptr);
}

QImage decodePngReusing(QByteArray& bytes)
{
    if (!bytes.isDetached()) {
        return decodePng(bytes);
    }
    auto* const data = reinterpret_cast<std::uint8_t*>(bytes.data());
    return decodePngBytes(data, std::size_t(bytes.size()), data);
}

} // namespace imaging
