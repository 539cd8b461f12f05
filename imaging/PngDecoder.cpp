/*
 * Decodes 8-bit RGB or RGBA PNG bytes into a QImage, returning a null image for any other kind or
 * for damaged input. decodePng walks the chunks, checking each CRC, and appends every IDAT body to
 * one buffer. It inflates that buffer in a single libdeflate call into room sized for exactly
 * height rows, each a filter byte followed by width × bpp bytes. unfilterImage then undoes each
 * row's filter in place, using the row just restored as the one above, and packs the pixels into
 * ARGB32 or RGB32.
 */
#include "imaging/PngDecoder.h"

#include <libdeflate.h>

#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace imaging {
namespace {

// Lets the unique_ptr below free the decompressor on every return path.
struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const
    {
        libdeflate_free_decompressor(decompressor);
    }
};

// Predicts from left (a), above (b) and above-left (c): whichever is nearest p = a + b − c, with
// ties going to a, then b. For example, a=10, b=20, c=15 gives p=15 with distances 5, 5 and 0, so
// c wins.
std::uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return std::uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes a row's filter in place; false for an unknown filter type.
template <int bpp>
bool unfilterRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above, int length)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        // The first bpp bytes have no left neighbour, so they stay as they are; ascending i means
        // row[i - bpp] is already restored.
        for (int i = bpp; i < length; ++i) {
            row[i] = std::uint8_t(row[i] + row[i - bpp]);
        }
        return true;
    case 2:
        for (int i = 0; i < length; ++i) {
            row[i] = std::uint8_t(row[i] + above[i]);
        }
        return true;
    case 3:
        // In the first pixel the left value counts as zero, so only half of above is added.
        for (int i = 0; i < bpp; ++i) {
            row[i] = std::uint8_t(row[i] + (above[i] >> 1));
        }
        for (int i = bpp; i < length; ++i) {
            row[i] = std::uint8_t(row[i] + ((row[i - bpp] + above[i]) >> 1));
        }
        return true;
    case 4:
        // With left and above-left both zero, Paeth always predicts the byte above.
        for (int i = 0; i < bpp; ++i) {
            row[i] = std::uint8_t(row[i] + above[i]);
        }
        for (int i = bpp; i < length; ++i) {
            row[i] = std::uint8_t(row[i] + paeth(row[i - bpp], above[i], above[i - bpp]));
        }
        return true;
    default:
        return false;
    }
}

template <int bpp> QImage unfilterImage(std::vector<std::uint8_t>& data, int width, int height)
{
    QImage image(width, height, bpp == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    // Bytes per row, not counting the filter byte.
    const int length = width * bpp;
    // The row above the first one counts as all zeros.
    const std::vector<std::uint8_t> zeros(std::size_t(length), 0);
    const std::uint8_t* above = zeros.data();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* const line = data.data() + std::size_t(y) * std::size_t(length + 1);
        std::uint8_t* const row = line + 1;
        if (!unfilterRow<bpp>(line[0], row, above, length)) {
            return {};
        }
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint8_t* bytes = row;
        for (int x = 0; x < width; ++x, bytes += bpp) {
            pixels[x] = qRgba(bytes[0], bytes[1], bytes[2], bpp == 4 ? bytes[3] : 255);
        }
        // Points at bytes that are already restored; this is why rows are unfiltered in place.
        above = row;
    }
    return image;
}

} // namespace

QImage decodePng(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::size_t size = std::size_t(bytes.size());
    if (size < 8 || std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) != 0) {
        return {};
    }
    int width = 0;
    int height = 0;
    int bpp = 0;
    std::vector<std::uint8_t> compressed;
    bool ended = false;
    // Each chunk needs 12 bytes besides its body: length, type and CRC.
    for (std::size_t at = 8; at + 12 <= size && !ended;) {
        const std::size_t length = qFromBigEndian<quint32>(data + at);
        // Rejects a body running past the end; size - at - 12 cannot wrap here because the loop
        // guard ensures at + 12 <= size.
        if (length > size - at - 12) {
            return {};
        }
        const std::uint8_t* const type = data + at + 4;
        const std::uint8_t* const body = data + at + 8;
        // The CRC covers the type and the body, hence length + 4 bytes.
        if (libdeflate_crc32(0, type, length + 4) != qFromBigEndian<quint32>(body + length)) {
            return {};
        }
        const auto is = [type](const char* name) {
            return std::memcmp(type, name, 4) == 0;
        };
        if (is("IHDR")) {
            // 8 bits per sample, RGB or RGBA, deflate, standard filters, no interlacing.
            if (length != 13 || body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[10] != 0 ||
                body[11] != 0 || body[12] != 0) {
                return {};
            }
            width = int(qFromBigEndian<quint32>(body));
            height = int(qFromBigEndian<quint32>(body + 4));
            bpp = body[9] == 6 ? 4 : 3;
            // The cap bounds the inflate buffer at 32768 × (32768 × 4 + 1) bytes, about 4.3 GB.
            if (width <= 0 || height <= 0 || width > 32768 || height > 32768) {
                return {};
            }
        } else if (is("IDAT")) {
            compressed.insert(compressed.end(), body, body + length);
        } else if (is("IEND")) {
            ended = true;
        } else if (is("PLTE") || is("tRNS")) {
            return {}; // a palette or a transparent colour: left to the general decoder
        } else if ((type[0] & 0x20) == 0) {
            return {}; // another chunk that is critical to the picture
        }
        at += length + 12;
    }
    // Catches a missing IEND, a missing IHDR (bpp still 0) or no image data.
    if (!ended || bpp == 0 || compressed.empty()) {
        return {};
    }
    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) {
        return {};
    }
    // Exact size: a 2×2 RGB image needs 2 × (2 × 3 + 1) = 14 bytes.
    std::vector<std::uint8_t> filtered(std::size_t(height) * (std::size_t(width) * std::size_t(bpp) + 1));
    std::size_t produced = 0;
    // Data that inflates to fewer bytes than the rows need is rejected too.
    if (libdeflate_zlib_decompress(decompressor.get(), compressed.data(), compressed.size(), filtered.data(),
                                   filtered.size(), &produced) != LIBDEFLATE_SUCCESS ||
        produced != filtered.size()) {
        return {};
    }
    // Frees the compressed copy before the QImage is allocated, lowering peak memory.
    std::vector<std::uint8_t>().swap(compressed);
    return bpp == 4 ? unfilterImage<4>(filtered, width, height) : unfilterImage<3>(filtered, width, height);
}

} // namespace imaging
