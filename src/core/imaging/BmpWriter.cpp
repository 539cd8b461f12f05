/*
 * Writes a 24-bit BMP a band of rows at a time. The constructor converts the picture to RGB32 once
 * and fixes the padded row stride and how many rows fit in a piece of about a megabyte. Each call
 * then fills the next band, the headers only in the first, walking the image from its bottom row
 * up. Calls must come in order on one object, since m_nextRow carries the position between them.
 */
#include "core/imaging/BmpWriter.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace imaging {

// Stride is width × 3 rounded up to four: width 1920 gives 5760, so 1 MiB / 5760 gives 182 rows a
// piece; a row wider than a piece still gets one.
OpaqueBmpPieces::OpaqueBmpPieces(const QImage& source)
    : m_image(source.convertToFormat(QImage::Format_RGB32))
    , m_stride((qsizetype(m_image.width()) * 3 + 3) & ~qsizetype(3))
    , m_rowsPerPiece(std::max(1, int(kPieceBytes / m_stride)))
{}

bool OpaqueBmpPieces::operator()(QByteArray& piece)
{
    const int width = m_image.width();
    const int height = m_image.height();
    // Height 1080 at 182 rows a piece gives five full pieces and a last one of 170 rows. A
    // zero-height picture gives one piece of headers alone.
    const int rows = std::min(m_rowsPerPiece, height - m_nextRow);
    const qsizetype headers = m_nextRow == 0 ? kHeaders : 0;
    piece.resize(headers + m_stride * rows);
    auto* out = reinterpret_cast<uchar*>(piece.data());
    if (headers > 0) {
        writeHeaders(out, width, height);
        out += headers;
    }
    for (int i = 0; i < rows; ++i, out += m_stride) {
        // A positive BMP height means bottom row first, so the band's row i is the image's row
        // height - 1 - (m_nextRow + i).
        const int y = height - 1 - (m_nextRow + i);
        writeRow(reinterpret_cast<const QRgb*>(m_image.constScanLine(y)), width, out);
    }
    m_nextRow += rows;
    return m_nextRow < height;
}

void OpaqueBmpPieces::writeHeaders(uchar* out, int width, int height) const
{
    // Fields left unset stay zero, among them compression, which zero marks as uncompressed RGB.
    std::memset(out, 0, kHeaders);
    const qsizetype pixelBytes = m_stride * height;
    out[0] = 'B';
    out[1] = 'M';
    qToLittleEndian(quint32(kHeaders + pixelBytes), out + 2);
    qToLittleEndian(quint32(kHeaders), out + 10);
    qToLittleEndian(quint32(40), out + 14); // BITMAPINFOHEADER
    qToLittleEndian(quint32(width), out + 18);
    qToLittleEndian(quint32(height), out + 22); // positive: rows from the bottom up
    qToLittleEndian(quint16(1), out + 26);      // planes
    qToLittleEndian(quint16(24), out + 28);     // bits per pixel
    qToLittleEndian(quint32(pixelBytes), out + 34);
    qToLittleEndian(quint32(2835), out + 38); // 72 dots per inch
    qToLittleEndian(quint32(2835), out + 42);
}

void OpaqueBmpPieces::writeRow(const QRgb* pixels, int width, uchar* row) const
{
    uchar* const rowEnd = row + m_stride;
    // A pixel in memory is blue, green, red, alpha on this little-endian layout, and BMP wants
    // the first three: four pixels at a time become three 32-bit words.
    int x = 0;
    for (; x + 4 <= width; x += 4, row += 12) {
        const quint32 p0 = pixels[x];
        const quint32 p1 = pixels[x + 1];
        const quint32 p2 = pixels[x + 2];
        const quint32 p3 = pixels[x + 3];
        // Four pixels become twelve bytes: p0's blue, green, red and p1's blue; then p1's green,
        // red and p2's blue, green; then p2's red and p3's three. The alpha bytes are dropped.
        qToLittleEndian((p0 & 0xFFFFFFu) | (p1 << 24), row);
        qToLittleEndian(((p1 >> 8) & 0xFFFFu) | (p2 << 16), row + 4);
        qToLittleEndian(((p2 >> 16) & 0xFFu) | (p3 << 8), row + 8);
    }
    // The last one to three pixels are written byte by byte.
    for (; x < width; ++x, row += 3) {
        row[0] = uchar(qBlue(pixels[x]));
        row[1] = uchar(qGreen(pixels[x]));
        row[2] = uchar(qRed(pixels[x]));
    }
    // Width 5 writes 15 bytes into a 16-byte stride, leaving one zero byte.
    std::memset(row, 0, std::size_t(rowEnd - row)); // the row's padding
}

} // namespace imaging
