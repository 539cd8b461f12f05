#pragma once

#include "core/imaging/FileTypes.h"
#include "core/system/AtomicFile.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringView>

namespace imaging {

// A detached copy of the width x height picture at the top left of source; null when there is
// nothing to copy. Copies share pixels until one of them is changed.
QImage CopyDcToBitmap(const QImage& source, int width, int height);

// Encodes bitmap with the encoder of mimeType and writes it to path. The file is written beside
// the target and renamed over it, so a failure leaves whatever was at path untouched; a link at
// path is replaced, never followed. A picture moved in may be used as working memory.
int SaveBitmapAs(QImage bitmap, const QString& path, QStringView mimeType,
                 Durability durability = Durability::Flushed, Replacing replacing = Replacing::Allowed);

// Which writer SaveBitmapAs hands bitmap to, for the format name FindEncoderClsid gave: our own for
// opaque BMPs, every PNG and the JPEGs encodeJpeg makes as Qt's writer would; Qt's for the rest.
enum class Writer { OpaqueBmp, Png, Jpeg, Qt };
Writer writerFor(const QByteArray& format, const QImage& bitmap);

// Position of the last encoder whose MIME type equals mimeType ignoring case, in the list of
// installed encoders, with its format name in *format; -1 with *format untouched when there is none.
int FindEncoderClsid(QStringView mimeType, QByteArray* format);

} // namespace imaging
