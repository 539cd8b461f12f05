#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Files written whole or not at all: beside the target, then renamed over it.
namespace imaging {

// Results of a save (SaveBitmapAs, writeFileAtomically). 0 is success; the user sees any other value in the
// save error message.
enum SaveResult : int {
    SaveOk = 0,
    SaveEncoderFailed = 1,         // the encoder could not encode the picture
    SaveOutOfMemory = 3,           // memory ran out
    SaveSystemError = 7,           // the system refused the file for a reason not listed here
    SaveFolderMissing = 10,        // the folder to save into does not exist
    SaveAccessDenied = 12,         // no permission to write there, or a read-only file system
    SaveFileExists = 80,           // a file is at the path, and it was not to be replaced
    SaveInvalidParameter = 87,     // no picture, or no path
    SaveUnrepresentableName = 123, // a folder's name is not UTF-8, and more than one folder reads as it
    SaveDiskFull = 112,            // no space left on the device, or the user's quota is used up
    SaveNotAFile = 222,            // at the path (or where its link leads) is a folder, a FIFO or a device
    SaveInvalidDataType = 1804,    // no encoder for the MIME type
};

// Whether a save waits until its bytes are on the disk. Saved files do, so that a power cut never
// takes them; the preview, made again at will, is renamed into place without waiting.
enum class Durability { Flushed, Unflushed };

// Whether a save may take the place of a file at its path. Never is checked by the rename itself,
// so a file another program puts there at the last moment is kept too (SaveFileExists).
enum class Replacing { Allowed, Never };

// Writes bytes to path by way of a temporary file beside it; a SaveResult. A process killed at any
// point leaves the old file as it was and, once removeAbandonedFiles has run, nothing else.
// Where path is a symbolic link, the file it leads to is written (beside that file, then renamed
// onto it), so that a link to a shared file keeps sharing; what is neither a file nor a link (a
// folder, a FIFO, a device) is never replaced: SaveNotAFile. With Replacing::Never anything at
// path, a link too, is a file that exists.
int writeFileAtomically(const QString& path, const QByteArray& bytes,
                        Durability durability = Durability::Flushed,
                        Replacing replacing = Replacing::Allowed);

// The same for content made piece by piece: each call fills piece (handed over empty, its
// capacity kept from the last call) and returns whether more pieces follow. Each piece goes to
// the disk while the next one is made.
using NextPiece = std::function<bool(QByteArray& piece)>;
int writeFileAtomically(const QString& path, const NextPiece& nextPiece,
                        Durability durability = Durability::Flushed,
                        Replacing replacing = Replacing::Allowed);

// Whether anything stands at path: a file, a folder, or a link, even one that leads nowhere.
bool isPathTaken(const QString& path);

// Where a save to path (Replacing::Allowed) writes: path itself, or the end of the links at it,
// as far as they could be followed.
QString savedPath(const QString& path);

} // namespace imaging
