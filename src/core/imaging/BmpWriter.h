#pragma once

#include <QByteArray>
#include <QImage>

namespace imaging {

// An uncompressed 24-bit BMP of an opaque picture, bottom row first, rows padded to four bytes:
// the layout every viewer reads. Made directly, a band of rows at a time, it takes a fraction of
// the general writer's time and never holds the whole file in memory. Each call fills the next
// piece of the file, as writeFileAtomically asks, and says whether more follow.
class OpaqueBmpPieces {
public:
    explicit OpaqueBmpPieces(const QImage& source);

    bool operator()(QByteArray& piece);

private:
    static constexpr qsizetype kHeaders = 14 + 40;
    static constexpr qsizetype kPieceBytes = qsizetype(1) << 20;

    void writeHeaders(uchar* out, int width, int height) const;
    void writeRow(const QRgb* pixels, int width, uchar* row) const;

    QImage m_image;
    qsizetype m_stride;
    int m_rowsPerPiece;
    int m_nextRow = 0;
};

} // namespace imaging
