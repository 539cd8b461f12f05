#pragma once

#include <QByteArray>
#include <QImage>

namespace imaging {

// Decodes the common kind of PNG, 8-bit RGB or RGBA without interlacing or a palette, at twice
// the speed of the general decoder. A null image for any other kind, or for a damaged file.
QImage decodePng(const QByteArray& bytes);

} // namespace imaging
