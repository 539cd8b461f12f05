#pragma once

#include <QByteArray>
#include <QImage>

namespace imaging {

// Whether encodeJpeg takes image: an opaque 32-bit picture with nothing Qt's writer would add to
// the file (no text, no colour profile). Every other picture is left to Qt's writer.
bool encodesJpegDirectly(const QImage& image);

// The JPEG file Qt's writer makes of image at its default settings (quality 75, baseline Huffman
// tables, 4:2:0, the JFIF density of the picture's dots a metre), byte for byte, encoded by libjpeg
// straight from the picture's rows instead of from a copy of each row as RGB. Empty when
// encodesJpegDirectly(image) is false or libjpeg fails (memory ran out).
QByteArray encodeJpeg(const QImage& image);

// A JPEG file of image at quality, for a picture kept in memory (a thumbnail): encodeJpeg's at
// Qt's default quality where it takes the picture, Qt's writer's otherwise. Empty when neither can.
QByteArray jpegBytes(const QImage& image, int quality = 75);

} // namespace imaging
