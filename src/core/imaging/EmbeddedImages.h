#pragma once

#include <QImage>
#include <QStringView>

namespace imaging {

// Resource types: the images of the desktop page and of the notebook page.
inline constexpr QStringView kDesktopImages = u"DESIMG";
inline constexpr QStringView kNotebookImages = u"NBIMG";

// Decodes the embedded image of key afresh on every call; a null image when the key names no
// image of the page's type, or the entry is empty or cannot be decoded.
QImage LoadDesktopImage(QStringView key);
QImage LoadNotebookImage(QStringView key);
QImage loadEmbeddedImage(QStringView type, QStringView key);

// Decodes a picture file (PNG, JPEG, BMP or any other kind Qt reads), turned upright as its
// camera recorded; a null image when it cannot be read.
QImage loadPictureFile(const QString& path);

} // namespace imaging
