#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringView>

#include <functional>

namespace imaging {

// MIME types of the three file types a wallpaper is saved as.
inline constexpr QStringView kPngMime = u"image/png";
inline constexpr QStringView kJpegMime = u"image/jpeg";
inline constexpr QStringView kBmpMime = u"image/bmp";

// Results of SaveBitmapAs. 0 is success; the user sees any other value in the save error message.
enum SaveResult : int {
    SaveOk = 0,
    SaveEncoderFailed = 1,         // the encoder could not encode the picture
    SaveOutOfMemory = 3,           // memory ran out
    SaveSystemError = 7,           // the system refused the file for a reason not listed here
    SaveFolderMissing = 10,        // the folder to save into does not exist
    SaveAccessDenied = 12,         // no permission to write there, or a read-only file system
    SaveInvalidParameter = 87,     // no picture, or no path
    SaveUnrepresentableName = 123, // a folder's name is not UTF-8, and more than one folder reads as it
    SaveDiskFull = 112,            // no space left on the device, or the user's quota is used up
    SaveInvalidDataType = 1804,    // no encoder for the MIME type
};

// Whether a save waits until its bytes are on the disk. Saved files do, so that a power cut never
// takes them; the preview, made again at will, is renamed into place without waiting.
enum class Durability { Flushed, Unflushed };

// A detached copy of the width x height picture at the top left of source; null when there is
// nothing to copy. Copies share pixels until one of them is changed.
QImage CopyDcToBitmap(const QImage& source, int width, int height);

// Encodes bitmap with the encoder of mimeType and writes it to path. The file is written beside
// the target and renamed over it, so a failure leaves whatever was at path untouched; a link at
// path is replaced, never followed. A picture moved in may be used as working memory.
int SaveBitmapAs(QImage bitmap, const QString& path, QStringView mimeType,
                 Durability durability = Durability::Flushed);

// Position of the last encoder whose MIME type equals mimeType ignoring case, in the list of
// installed encoders, with its format name in *format; -1 with *format untouched when there is none.
int FindEncoderClsid(QStringView mimeType, QByteArray* format);

// Writes bytes to path by way of a temporary file beside it; a SaveResult. A process killed at any
// point leaves the old file as it was and, once removeAbandonedFiles has run, nothing else.
int writeFileAtomically(const QString& path, const QByteArray& bytes,
                        Durability durability = Durability::Flushed);

// The same for content made piece by piece: each call fills piece (handed over empty, its
// capacity kept from the last call) and returns whether more pieces follow. Each piece goes to
// the disk while the next one is made.
using NextPiece = std::function<bool(QByteArray& piece)>;
int writeFileAtomically(const QString& path, const NextPiece& nextPiece,
                        Durability durability = Durability::Flushed);

} // namespace imaging
