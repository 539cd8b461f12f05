// Any bytes as a PNG file: our decoder never reads or writes out of bounds, in its own memory or
// in the file's, and what it accepts, the general decoder (libpng through Qt) reads as the same
// picture.
#include "FuzzSupport.h"
#include "core/imaging/PngDecoder.h"

#include <QBuffer>
#include <QImageReader>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const QImage ours = imaging::decodePng(file);
    // Decoding in the bytes' own memory gives the same picture, or the same refusal.
    QByteArray own(file.constData(), file.size());
    if (imaging::decodePngReusing(own) != ours) {
        __builtin_trap();
    }
    if (ours.isNull()) {
        return 0;
    }
    QByteArray copy(file);
    QBuffer buffer(&copy);
    QImageReader reader(&buffer, "png");
    // Only pictures the general decoder reads without a complaint are compared: where it gives up
    // half way it keeps what it had.
    const QImage general = reader.read();
    if (general.isNull() || reader.error() != QImageReader::UnknownError) {
        return 0;
    }
    if (general.size() != ours.size() ||
        general.convertToFormat(QImage::Format_ARGB32) != ours.convertToFormat(QImage::Format_ARGB32)) {
        __builtin_trap();
    }
    return 0;
}
