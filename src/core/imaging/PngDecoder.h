#pragma once

#include <QByteArray>
#include <QImage>

namespace imaging {

// Decodes the common kinds of PNG, RGB or RGBA at 8 or 16 bits per sample without interlacing or
// a palette, faster than the general decoder. A null image for any other kind, or a damaged file.
QImage decodePng(const QByteArray& bytes);

// The same, using bytes as working memory when nothing else shares them: a picture in many IDAT
// chunks is then decoded without a copy of its compressed stream. bytes may be left rearranged
// when the image comes back null.
QImage decodePngReusing(QByteArray& bytes);

} // namespace imaging
