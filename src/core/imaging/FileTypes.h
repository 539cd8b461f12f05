#pragma once

#include <QStringView>

#include <array>
#include <optional>

namespace imaging {

// MIME types of the three file types a wallpaper is saved as.
inline constexpr QStringView kPngMime = u"image/png";
inline constexpr QStringView kJpegMime = u"image/jpeg";
inline constexpr QStringView kBmpMime = u"image/bmp";

// The file types a wallpaper is saved as, in the order the save dialog and the batch list them.
enum class FileType { Png, Jpeg, Bmp };

struct FileTypeEntry {
    FileType type;
    QStringView name;      // as the command line takes it
    QStringView filter;    // the save dialog's file type
    QStringView extension; // what is appended to a name
    QStringView mimeType;
};

inline constexpr std::array<FileTypeEntry, 3> kFileTypes{{
    {FileType::Png, u"png", u"PNG (*.png)", u".png", kPngMime},
    {FileType::Jpeg, u"jpg", u"JPEG (*.jpg)", u".jpg", kJpegMime},
    {FileType::Bmp, u"bmp", u"Bitmap (*.bmp)", u".bmp", kBmpMime},
}};

const FileTypeEntry& fileTypeEntry(FileType type);

// "png", "jpg" (or "jpeg") and "bmp", in any case, blanks around ignored.
std::optional<FileType> fileTypeNamed(QStringView name);

} // namespace imaging
