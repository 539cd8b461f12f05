#include "core/imaging/JpegEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QtGlobal>

#include <csetjmp>
#include <cstddef>
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo is needed: the rows are read in the picture's own layout (JCS_EXT_BGRX, JCS_EXT_XRGB)"
#endif

namespace imaging {
namespace {

// Qt's writer's quality when none is asked for.
constexpr int kQuality = 75;

// Rows handed to libjpeg at a time: one band of 4:2:0 blocks is 16.
constexpr JDIMENSION kRowsAtOnce = 16;

// How a QImage::Format_RGB32 pixel lies in memory: 0xffRRGGBB in the machine's byte order.
constexpr J_COLOR_SPACE kRgb32Layout = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// libjpeg's error exit must not return. It jumps back into compress(), over libjpeg's own frames
// only; what needs undoing lives in Compression, outside.
struct ErrorManager {
    jpeg_error_mgr manager; // first: libjpeg's pointer to it is a pointer to this
    std::jmp_buf jump;
};

[[noreturn]] void stopCompressing(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings are of no use to anyone reading a saved wallpaper; a failure is reported by the result.
void keepQuiet(j_common_ptr /*info*/) {}

// The file's bytes in memory that libjpeg grows with realloc, so that running out of it is
// libjpeg's error exit and never an exception thrown through libjpeg.
struct Destination {
    jpeg_destination_mgr manager; // first, as above
    JOCTET* bytes;
    std::size_t capacity;
    std::size_t used;
};

Destination& destinationOf(j_compress_ptr info)
{
    return *reinterpret_cast<Destination*>(info->dest);
}

void startWriting(j_compress_ptr info)
{
    Destination& destination = destinationOf(info);
    destination.manager.next_output_byte = destination.bytes;
    destination.manager.free_in_buffer = destination.capacity;
}

boolean growBuffer(j_compress_ptr info)
{
    // Called with the buffer full.
    Destination& destination = destinationOf(info);
    const std::size_t used = destination.capacity;
    const std::size_t capacity = used * 2;
    auto* const grown = static_cast<JOCTET*>(std::realloc(destination.bytes, capacity));
    if (grown == nullptr) {
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    }
    destination.bytes = grown;
    destination.capacity = capacity;
    destination.manager.next_output_byte = grown + used;
    destination.manager.free_in_buffer = capacity - used;
    return TRUE;
}

void finishWriting(j_compress_ptr info)
{
    Destination& destination = destinationOf(info);
    destination.used = destination.capacity - destination.manager.free_in_buffer;
}

// libjpeg's state and the file's bytes, freed however compress() ends.
struct Compression {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    Destination destination{};

    Compression() = default;
    Compression(const Compression&) = delete;
    Compression& operator=(const Compression&) = delete;
    ~Compression()
    {
        jpeg_destroy_compress(&info); // does nothing for a structure never created
        std::free(destination.bytes);
    }
};

// The density Qt's writer puts in the JFIF header: whichever of dots an inch and dots a centimetre
// comes nearer whole numbers for the picture's dots a metre.
void setDensity(jpeg_compress_struct& info, const QImage& image)
{
    const int perMetreX = image.dotsPerMeterX();
    const int perMetreY = image.dotsPerMeterY();
    const double inchX = perMetreX * 2.54 / 100.;
    const double inchY = perMetreY * 2.54 / 100.;
    const double centimetreX = perMetreX / 100.;
    const double centimetreY = perMetreY / 100.;
    const double offInches = qAbs(inchX - qRound(inchX)) + qAbs(inchY - qRound(inchY));
    const double offCentimetres =
        (qAbs(centimetreX - qRound(centimetreX)) + qAbs(centimetreY - qRound(centimetreY))) * 2.54;
    if (offInches < offCentimetres) {
        info.density_unit = 1;
        info.X_density = static_cast<UINT16>(qRound(inchX));
        info.Y_density = static_cast<UINT16>(qRound(inchY));
    } else {
        info.density_unit = 2;
        info.X_density = static_cast<UINT16>((perMetreX + 50) / 100);
        info.Y_density = static_cast<UINT16>((perMetreY + 50) / 100);
    }
}

// Every call into libjpeg, which may leave by its error exit: nothing here has a destructor.
bool compress(Compression& compression, const QImage& image)
{
    jpeg_compress_struct& info = compression.info;
    if (setjmp(compression.errors.jump) != 0) {
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = &compression.destination.manager;
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = 4;
    info.in_color_space = kRgb32Layout;
    jpeg_set_defaults(&info);
    setDensity(info, image);
    jpeg_set_quality(&info, kQuality, TRUE);
    jpeg_start_compress(&info, TRUE);

    JSAMPROW rows[kRowsAtOnce];
    while (info.next_scanline < info.image_height) {
        JDIMENSION count = 0;
        for (; count < kRowsAtOnce && info.next_scanline + count < info.image_height; ++count) {
            // libjpeg only reads the rows; its interface has no const.
            rows[count] =
                const_cast<JSAMPROW>(image.constScanLine(static_cast<int>(info.next_scanline + count)));
        }
        jpeg_write_scanlines(&info, rows, count);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

bool encodesJpegDirectly(const QImage& image)
{
    // Qt's writer adds a comment for each text and the colour profile: such pictures are its own.
    return !image.isNull() && image.format() == QImage::Format_RGB32 && image.textKeys().isEmpty() &&
           !image.colorSpace().isValid();
}

QByteArray encodeJpeg(const QImage& image)
{
    if (!encodesJpegDirectly(image)) {
        return {};
    }
    Compression compression;
    compression.info.err = jpeg_std_error(&compression.errors.manager);
    compression.errors.manager.error_exit = stopCompressing;
    compression.errors.manager.output_message = keepQuiet;

    // A wallpaper comes to well under a quarter of a byte a pixel; the buffer grows when one does
    // not, and the part never written is never touched.
    const std::size_t pixels =
        static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
    Destination& destination = compression.destination;
    destination.capacity = pixels / 4 + 16384;
    destination.bytes = static_cast<JOCTET*>(std::malloc(destination.capacity));
    if (destination.bytes == nullptr) {
        return {};
    }
    destination.manager.init_destination = startWriting;
    destination.manager.empty_output_buffer = growBuffer;
    destination.manager.term_destination = finishWriting;

    if (!compress(compression, image)) {
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(destination.bytes),
                      static_cast<qsizetype>(destination.used));
}

QByteArray jpegBytes(const QImage& image, int quality)
{
    if (quality == kQuality && encodesJpegDirectly(image)) {
        if (QByteArray bytes = encodeJpeg(image); !bytes.isEmpty()) {
            return bytes;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace imaging
